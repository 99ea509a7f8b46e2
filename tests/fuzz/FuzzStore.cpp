// Fuzzes the key-value store's values: the input is a list of operations (set an int, a float or
// a string, delete a key, delete all, hold / release / discard) on an in-memory store, checked
// after every step against a plain std::map of what the store promises to read back.

#include "platform/storage/KeyValueStore.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace {

using Value = engine::KeyValueStore::Value;
using Model = std::map<std::string, Value>;

// Turns the raw fuzz bytes into operands. Reading past the end yields zero bytes instead of
// failing, so an input cut off in the middle of an operation still decodes to a complete one.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool empty() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // Fills T byte by byte through memcpy, which needs no alignment and lets any bit pattern
    // through, NaN floats included.
    template <typename T>
    T Raw() {
        T v{};
        uint8_t bytes[sizeof(T)] = {};
        for (auto& b : bytes) b = Byte();
        std::memcpy(&v, bytes, sizeof(T));
        return v;
    }
    // The first byte picks a length from 0 to maxLength: with maxLength 24, a byte of 30 gives 30
    // % 25 = 5. The text comes out shorter when the input ends first.
    std::string Text(size_t maxLength) {
        size_t n = Byte() % (maxLength + 1);
        std::string s;
        while (n-- > 0 && !empty()) s.push_back(static_cast<char>(Byte()));
        return s;
    }
};

// A few fixed keys so operations meet the same key often, and now and then any bytes.
std::string Key(Reader& in) {
    static const char* const kKeys[] = {"LevelNum", "coins", "cached_mode_config", "", "a\xc3\xa9", "k"};
    const uint8_t pick = in.Byte();
    // 200 of the 256 byte values choose a fixed key, so 199 gives 199 % 6 = 1, "coins".
    if (pick < 200) return kKeys[pick % 6];
    return in.Text(24);
}

// Aborts instead of using assert, so the check also holds in builds with NDEBUG and the fuzzer
// sees a crash.
void Check(bool ok) {
    if (!ok) std::abort();
}

// The stored type must match before the value does: int 1 and float 1.0 differ. Floats pass on
// equal bits or equal value, so 0.0 and -0.0 count as the same.
bool Same(const Value& a, const Value& b) {
    if (a.index() != b.index()) return false;
    if (const float* f = std::get_if<float>(&a)) {
        const float g = std::get<float>(b);
        return std::memcmp(f, &g, sizeof g) == 0 || *f == g;
    }
    return a == b;
}

// Reads one key through the typed getters. A missing key or a wrong type must give the caller's
// default, with one exception: an int also reads as a float, though a float does not read as an
// int.
void CheckKey(const engine::KeyValueStore& store, const Model& model, const std::string& key) {
    auto it = model.find(key);
    Check(store.HasKey(key) == (it != model.end()));
    if (it == model.end()) {
        Check(store.GetInt(key, -7) == -7);
        Check(store.GetString(key, "none") == "none");
        return;
    }
    const Value& v = it->second;
    if (const int* i = std::get_if<int>(&v)) {
        Check(store.GetInt(key, -7) == *i);
        Check(store.GetFloat(key, -7.0f) == static_cast<float>(*i));
        Check(store.GetString(key, "none") == "none");
    } else if (const float* f = std::get_if<float>(&v)) {
        Check(store.GetInt(key, -7) == -7);
        const float got = store.GetFloat(key, -7.0f);
        // Plain equality is enough because a NaN never enters the model: operation 1 requires
        // SetFloat to refuse it.
        Check(got == *f);
        Check(store.GetString(key, "none") == "none");
    } else {
        Check(store.GetInt(key, -7) == -7);
        Check(store.GetString(key, "none") == std::get<std::string>(v));
    }
}

// Walks both in lockstep, so the snapshot must come in the map's ascending key order. The size
// check comes first because it keeps the iterator from running past the model's end.
void CheckAll(const engine::KeyValueStore& store, const Model& model) {
    auto snapshot = store.Snapshot();
    Check(snapshot.size() == model.size());
    auto it = model.begin();
    for (const auto& entry : snapshot) {
        Check(entry.key == it->first);
        Check(Same(entry.value, it->second));
        ++it;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto store = engine::KeyValueStore::InMemory();
    Check(store != nullptr);
    Model model;
    std::optional<Model> held; // the model at Hold()
    Reader in{data, size};
    // The cap bounds a run, as every step compares the whole store.
    for (int step = 0; step < 256 && !in.empty(); ++step) {
        const uint8_t op = in.Byte() % 9;
        std::string key;
        switch (op) {
        case 0: {
            key = Key(in);
            const int v = in.Raw<int32_t>();
            // The model follows only an accepted write, so a refused one must leave the store
            // unchanged or CheckAll aborts.
            if (store->SetInt(key, v)) model[key] = v;
            break;
        }
        case 1: {
            key = Key(in);
            const float v = in.Raw<float>();
            const bool ok = store->SetFloat(key, v);
            if (std::isnan(v)) Check(!ok);
            if (ok) model[key] = v;
            break;
        }
        case 2: {
            key = Key(in);
            std::string v = in.Text(64);
            if (store->SetString(key, v)) model[key] = std::move(v);
            break;
        }
        case 3:
            key = Key(in);
            Check(store->DeleteKey(key));
            model.erase(key);
            break;
        case 4:
            if (store->DeleteAll()) model.clear();
            break;
        case 5:
            if (!held) {
                store->Hold();
                held = model;
            }
            break;
        case 6:
            // Release leaves the model alone: writes made during the hold must stay readable after
            // it.
            if (held) {
                store->Release();
                held.reset();
            }
            break;
        case 7:
            if (held) {
                store->Discard();
                // Discard must undo every change since Hold, deletions included.
                model = *held;
                held.reset();
            }
            break;
        // Changes nothing; it only draws a key for the read check below.
        default: key = Key(in); break;
        }
        if (!key.empty() || op == 3) CheckKey(*store, model, key);
        CheckAll(*store, model);
    }
    if (held) store->Release();
    Check(store->Flush());
    CheckAll(*store, model);
    return 0;
}
