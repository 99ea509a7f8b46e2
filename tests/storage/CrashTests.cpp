// A child process writes to the store and is killed with SIGKILL at a random point, a hundred
// times over one file; the store must open afterwards, pass SQLite's integrity check, and hold
// every write the child saw become durable, and the writes after it as an unbroken prefix.

#include "platform/storage/KeyValueStore.hpp"
#include "storage/SqliteProbe.hpp"
#include "storage/TempDir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using engine::KeyValueStore;
using storage_test::SqliteProbe;
using storage_test::TempDir;

// Write number i goes to one of kSlots keys, with the slot's type and a value made from i, so a
// value read back tells which write left it.
constexpr int kSlots = 23;
constexpr int kMaxWrites = 1'000'000; // far more than a child lives to make

std::string SlotKey(int i) { return "k" + std::to_string(i % kSlots); }

KeyValueStore::Value WriteValue(int i) {
    switch (i % kSlots % 3) {
    case 0: return i;
    case 1: return static_cast<float>(i) + 0.5f; // exact below 2^22
    default: return "value " + std::to_string(i) + std::string(static_cast<size_t>(i % 300), '*');
    }
}

// The writer reports, as the index of a write, every time its durable ticket moves on. Each Set
// is one ticket, so ticket t of a child is write firstWrite + t - 1.
[[noreturn]] void RunChild(const std::filesystem::path& file, int reportFd, int firstWrite) {
    auto store = KeyValueStore::Open(file, nullptr);
    if (!store) _exit(3);
    KeyValueStore::Ticket reported = 0;
    const auto report = [&] {
        const KeyValueStore::Ticket durable = store->DurableTicket();
        if (durable == reported) return;
        reported = durable;
        // A 4-byte write to a pipe is atomic.
        const int32_t done = firstWrite + static_cast<int32_t>(durable) - 1;
        if (write(reportFd, &done, sizeof done) != sizeof done) _exit(5);
    };
    for (int i = firstWrite; i < firstWrite + kMaxWrites; ++i) {
        if (!store->Set(SlotKey(i), WriteValue(i))) _exit(4);
        report();
        // Now and then wait for the disk, as the game does at a pause.
        if (i % 97 == 0 && !store->Flush()) _exit(6);
        report();
    }
    _exit(0);
}

bool ReadReport(int fd, int32_t* value) {
    size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(value);
    while (got < sizeof *value) {
        const ssize_t n = read(fd, bytes + got, sizeof *value - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// Which write left this value (WriteValue's inverse), or -1.
int WriteIndex(const KeyValueStore::Value& value) {
    if (const int* i = std::get_if<int>(&value)) return *i;
    if (const float* f = std::get_if<float>(&value)) return static_cast<int>(*f);
    const std::string& text = std::get<std::string>(value);
    return text.rfind("value ", 0) == 0 ? std::atoi(text.c_str() + 6) : -1;
}

TEST(KeyValueStoreCrash, AKilledWriterLosesNoDurableWriteAndLeavesNoCorruption) {
    TempDir dir;
    const auto file = dir / "prefs.sqlite";
    std::mt19937 random(20261226); // fixed, so a failing round can be replayed

    // The store's content after the last round, and the write index that left each key.
    std::map<std::string, KeyValueStore::Value> known;
    int nextWrite = 0;
    for (int round = 0; round < 100; ++round) {
        // The child of each round reopens the file the previous child was killed on.
        const int afterReports = std::uniform_int_distribution<int>(0, 12)(random);
        const int delayMicros = std::uniform_int_distribution<int>(0, 3000)(random);
        SCOPED_TRACE("round " + std::to_string(round) + ": kill after " + std::to_string(afterReports) + " reports + " +
                     std::to_string(delayMicros) + " us");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const int firstWrite = nextWrite;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            RunChild(file, fds[1], firstWrite);
        }
        close(fds[1]);

        std::optional<int32_t> lastDurable;
        int32_t report = 0;
        for (int n = 0; n < afterReports && ReadReport(fds[0], &report); ++n) lastDurable = report;
        if (delayMicros > 0) std::this_thread::sleep_for(std::chrono::microseconds(delayMicros));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with status " << WEXITSTATUS(status);
        // Reports still in the pipe were written by the child before it died.
        while (ReadReport(fds[0], &report)) lastDurable = report;
        close(fds[0]);

        // The file passes SQLite's own full check.
        EXPECT_EQ(SqliteProbe(file).Text("PRAGMA integrity_check"), "ok");

        std::string error;
        auto store = KeyValueStore::Open(file, &error);
        ASSERT_NE(store, nullptr) << error;
        std::map<std::string, KeyValueStore::Value> actual;
        for (auto& entry : store->Snapshot()) actual.emplace(std::move(entry.key), std::move(entry.value));

        // The file holds the writes of this round up to some write `last`, every one of them and
        // nothing after: at least up to the last one reported durable.
        int last = firstWrite - 1;
        for (const auto& [key, value] : actual) last = std::max(last, WriteIndex(value));
        const int durableEnd = lastDurable ? *lastDurable : firstWrite - 1;
        EXPECT_GE(last, durableEnd) << "a write reported durable was lost";
        std::map<std::string, KeyValueStore::Value> expected = known;
        for (int i = firstWrite; i <= last; ++i) expected[SlotKey(i)] = WriteValue(i);
        EXPECT_TRUE(actual == expected) << "the file is not a prefix of the writes (up to " << last << ")";
        EXPECT_EQ(store->LastError(), "");

        known = std::move(actual);
        nextWrite = std::max(last, durableEnd) + 1 + kSlots; // fresh indexes, so values stay unique
    }
}

} // namespace
