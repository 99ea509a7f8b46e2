// Throughput of the device store: durable writes to a real file (one synced commit each) and
// reads, against the same calls on an in-memory store.

#include "platform/storage/KeyValueStore.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using engine::KeyValueStore;

// Owns a temporary folder with one store file in it, and removes both at the end. Get returns null
// when the store did not open, so callers check it first.
class FileStore {
public:
    FileStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ragdoll-storage-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable string,
        // and afterwards it holds the real folder name.
        if (mkdtemp(pattern.data())) dir_ = pattern;
        store_ = KeyValueStore::Open(dir_ / "prefs.sqlite", nullptr);
    }
    ~FileStore() {
        // Closes the store before its folder is deleted.
        store_.reset();
        std::error_code ec;
        // The overload with an error code does not throw on a file system error, which matters in
        // a destructor.
        std::filesystem::remove_all(dir_, ec);
    }
    KeyValueStore* Get() { return store_.get(); }

private:
    std::filesystem::path dir_;
    std::unique_ptr<KeyValueStore> store_;
};

// A store with keys k0..k63 set, as a game's store looks after a while.
void Fill(KeyValueStore& store) {
    for (int i = 0; i < 64; ++i) store.SetInt("k" + std::to_string(i), i);
}

template <bool OnDisk>
void BM_SetInt(benchmark::State& state) {
    FileStore file;
    auto memory = KeyValueStore::InMemory();
    // Both stores are created in either variant, outside the timed loop; only the chosen one is
    // filled and measured.
    KeyValueStore* store = OnDisk ? file.Get() : memory.get();
    if (!store) return state.SkipWithError("cannot open the store");
    Fill(*store);
    int i = 0;
    // The value changes on every iteration, so no write repeats what the key already holds.
    for (auto _ : state) benchmark::DoNotOptimize(store->SetInt("k17", ++i));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetInt<true>)->Name("SetInt/file");
BENCHMARK(BM_SetInt<false>)->Name("SetInt/memory");

template <bool OnDisk>
void BM_GetInt(benchmark::State& state) {
    FileStore file;
    auto memory = KeyValueStore::InMemory();
    KeyValueStore* store = OnDisk ? file.Get() : memory.get();
    if (!store) return state.SkipWithError("cannot open the store");
    Fill(*store);
    // Fill has set k17, so this measures finding a key and not missing one.
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("k17"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetInt<true>)->Name("GetInt/file");
BENCHMARK(BM_GetInt<false>)->Name("GetInt/memory");

void BM_GetStringLarge(benchmark::State& state) {
    FileStore file;
    if (!file.Get()) return state.SkipWithError("cannot open the store");
    file.Get()->SetString("mode_config_json", std::string(static_cast<size_t>(state.range(0)), 'x'));
    for (auto _ : state) benchmark::DoNotOptimize(file.Get()->GetString("mode_config_json"));
    // Counts the value's bytes only, 64 or 16384 per read, to report bytes per second.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GetStringLarge)->Name("GetString/file")->Arg(64)->Arg(16 << 10);

} // namespace

BENCHMARK_MAIN();
