// A child process writes to the store and is killed with SIGKILL at some point; the store must
// open afterwards, pass SQLite's integrity check, and hold every write the child saw complete.

#include "platform/storage/KeyValueStore.hpp"
#include "storage/SqliteProbe.hpp"
#include "storage/TempDir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <map>
#include <optional>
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

[[noreturn]] void RunChild(const std::filesystem::path& file, int reportFd, int firstWrite) {
    auto store = KeyValueStore::Open(file, nullptr);
    if (!store) _exit(3);
    for (int i = firstWrite; i < firstWrite + kMaxWrites; ++i) {
        if (!store->Set(SlotKey(i), WriteValue(i))) _exit(4);
        // Reported only once Set has returned; a 4-byte write to a pipe is atomic.
        const int32_t done = i;
        if (write(reportFd, &done, sizeof done) != sizeof done) _exit(5);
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

struct KillPoint {
    int afterReports; // reports the parent waits for before the kill
    int delayMicros;  // then this long, to land anywhere inside the next write
};

TEST(KeyValueStoreCrash, AKilledWriterLosesNoReportedWriteAndLeavesNoCorruption) {
    TempDir dir;
    const auto file = dir / "prefs.sqlite";
    // The child of each round reopens the file the previous child was killed on.
    const KillPoint killPoints[] = {{0, 0}, {0, 300}, {1, 0}, {7, 150}, {40, 0}, {90, 700}, {160, 50}};

    std::map<std::string, KeyValueStore::Value> known; // the store's content after the last round
    int nextWrite = 0;
    for (const KillPoint& point : killPoints) {
        SCOPED_TRACE("kill after " + std::to_string(point.afterReports) + " reports + " + std::to_string(point.delayMicros) +
                     " us");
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

        std::optional<int32_t> lastReported;
        int32_t report = 0;
        for (int n = 0; n < point.afterReports && ReadReport(fds[0], &report); ++n) lastReported = report;
        if (point.delayMicros > 0) std::this_thread::sleep_for(std::chrono::microseconds(point.delayMicros));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with status " << WEXITSTATUS(status);
        // Reports still in the pipe were written by the child before it died.
        while (ReadReport(fds[0], &report)) lastReported = report;
        close(fds[0]);

        // The file passes SQLite's own full check.
        EXPECT_EQ(SqliteProbe(file).Text("PRAGMA integrity_check"), "ok");

        std::string error;
        auto store = KeyValueStore::Open(file, &error);
        ASSERT_NE(store, nullptr) << error;
        // The write after the last report may or may not have made it; every earlier one did.
        const int reportedEnd = lastReported ? *lastReported + 1 : firstWrite;
        std::map<std::string, KeyValueStore::Value> expected = known;
        for (int i = firstWrite; i < reportedEnd; ++i) expected[SlotKey(i)] = WriteValue(i);
        std::map<std::string, KeyValueStore::Value> alsoAllowed = expected;
        alsoAllowed[SlotKey(reportedEnd)] = WriteValue(reportedEnd);

        std::map<std::string, KeyValueStore::Value> actual;
        for (auto& entry : store->Snapshot()) actual.emplace(std::move(entry.key), std::move(entry.value));
        EXPECT_TRUE(actual == expected || actual == alsoAllowed)
            << "reported " << reportedEnd - firstWrite << " writes, found " << actual.size() << " keys";
        EXPECT_EQ(store->LastError(), "");

        known = std::move(actual);
        nextWrite = reportedEnd + 1; // skip the uncertain one, so values stay unique
    }
}

} // namespace
