// The level reader's worker on its own, with stand-in reads that take their time, throw or block:
// reads in a row on one thread, each arriving on the drain its due time names; a read that throws
// arrives as a failure naming the file; a reader torn down with reads in flight runs no arrival
// and leaves no drain waiting.

#include "content/ContentTestTypes.hpp"

#include "platform/content/LevelReader.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using engine::ContentLibrary;
using engine::LevelReader;
using engine::MainThreadQueue;

// What the stand-in reads do, shared with the worker.
struct StandIn {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> read;            // names, in the order the worker read them
    std::vector<std::thread::id> threads;     // the thread each read ran on
    bool blocked = false;                     // reads wait while set
    int running = 0;                          // reads inside the stand-in now
    std::chrono::milliseconds delay{0};
};
StandIn g_standIn;

void SlowRead(const ContentLibrary& library, const std::string& name, const std::vector<size_t>&, LevelReader::Result& out) {
    std::unique_lock lock(g_standIn.mutex);
    ++g_standIn.running;
    g_standIn.changed.notify_all();
    g_standIn.changed.wait(lock, [] { return !g_standIn.blocked; });
    const auto delay = g_standIn.delay;
    lock.unlock();
    std::this_thread::sleep_for(delay);
    lock.lock();
    g_standIn.read.push_back(name);
    g_standIn.threads.push_back(std::this_thread::get_id());
    --g_standIn.running;
    out.file = library.DisplayName("levels/" + name + ".json");
    if (name.rfind("Bad", 0) == 0) out.error = out.file + ": bad";
    else out.doc = std::make_shared<const nlohmann::json>(nlohmann::json{{"level", name}});
}

void ThrowingRead(const ContentLibrary& library, const std::string& name, const std::vector<size_t>& built, LevelReader::Result& out) {
    out.error = "half written"; // what it got to before it threw
    if (name == "Odd") throw 42;
    if (name == "Fire") throw std::runtime_error("disk on fire");
    out.error.clear();
    SlowRead(library, name, built, out);
}

struct Arrival {
    std::string name;
    std::string file;
    std::string error;
    bool hasDoc = false;
    double clock = 0;
};

class LevelReading : public ::testing::Test {
protected:
    void SetUp() override {
        std::lock_guard lock(g_standIn.mutex);
        g_standIn.read.clear();
        g_standIn.threads.clear();
        g_standIn.blocked = false;
        g_standIn.delay = std::chrono::milliseconds(0);
    }
    std::unique_ptr<LevelReader> MakeReader(LevelReader::ReadFn read) {
        return std::make_unique<LevelReader>(
            queue_,
            [this](LevelReader::Job& job) {
                arrivals_.push_back({job.name, job.result.file, job.result.error, job.result.doc != nullptr, now_});
            },
            read);
    }
    void Ask(LevelReader& reader, LevelReader::Job& job, const std::string& name, double due) {
        job.library = library_;
        job.name = name;
        reader.Submit(job, due);
    }
    void DrainAt(double clock) {
        now_ = clock;
        queue_.Drain(clock);
    }

    std::shared_ptr<ContentLibrary> library_ = std::make_shared<ContentLibrary>(content_test::FixturesDir());
    MainThreadQueue queue_;
    std::vector<Arrival> arrivals_;
    double now_ = 0;
};

TEST_F(LevelReading, ReadsInARowArriveInOrderOnTheFrameTheirClockNamesFromOneWorker) {
    auto reader = MakeReader(&SlowRead);
    g_standIn.delay = std::chrono::milliseconds(30); // each read is still running when it is due
    LevelReader::Job a, b, c;
    Ask(*reader, a, "First", 1.0);
    Ask(*reader, b, "BadSecond", 1.0);
    Ask(*reader, c, "Third", 2.0);
    EXPECT_TRUE(a.busy() && b.busy() && c.busy());

    DrainAt(0.5);
    EXPECT_TRUE(arrivals_.empty()) << "a drain before the due time takes nothing";
    DrainAt(1.0); // waits for the worker, which reads in the order asked
    ASSERT_EQ(arrivals_.size(), 2u);
    EXPECT_EQ(arrivals_[0].name, "First");
    EXPECT_TRUE(arrivals_[0].hasDoc);
    EXPECT_EQ(arrivals_[0].file, "fixtures/levels/First.json");
    EXPECT_EQ(arrivals_[1].name, "BadSecond");
    EXPECT_FALSE(arrivals_[1].hasDoc);
    EXPECT_EQ(arrivals_[1].error, "fixtures/levels/BadSecond.json: bad");
    EXPECT_FALSE(a.busy());
    EXPECT_FALSE(b.busy());
    EXPECT_TRUE(c.busy());
    EXPECT_EQ(a.result.doc, nullptr) << "the document is let go once it arrived";

    // A job that arrived is used again, behind the one still running.
    Ask(*reader, a, "Fourth", 2.0);
    DrainAt(2.0);
    ASSERT_EQ(arrivals_.size(), 4u);
    EXPECT_EQ(arrivals_[2].name, "Third");
    EXPECT_EQ(arrivals_[3].name, "Fourth");
    EXPECT_TRUE(arrivals_[3].hasDoc);
    EXPECT_EQ(arrivals_[3].clock, 2.0);

    std::lock_guard lock(g_standIn.mutex);
    EXPECT_EQ(g_standIn.read, (std::vector<std::string>{"First", "BadSecond", "Third", "Fourth"}));
    for (const auto& id : g_standIn.threads) {
        EXPECT_EQ(id, g_standIn.threads[0]) << "one worker for every read";
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST_F(LevelReading, AReadThatThrowsArrivesAsAFailedLoadNamingTheFile) {
    auto reader = MakeReader(&ThrowingRead);
    LevelReader::Job fire, odd, after;
    Ask(*reader, fire, "Fire", 1.0);
    Ask(*reader, odd, "Odd", 1.0);
    Ask(*reader, after, "Level1", 1.0);
    DrainAt(1.0);
    ASSERT_EQ(arrivals_.size(), 3u);
    EXPECT_FALSE(arrivals_[0].hasDoc);
    EXPECT_EQ(arrivals_[0].error, "fixtures/levels/Fire.json: could not be read: disk on fire");
    EXPECT_EQ(arrivals_[0].file, "fixtures/levels/Fire.json");
    EXPECT_EQ(arrivals_[1].error, "fixtures/levels/Odd.json: could not be read: unknown error");
    EXPECT_TRUE(arrivals_[2].hasDoc) << "the worker reads on after a throw";
    EXPECT_EQ(arrivals_[2].error, "");
}

TEST_F(LevelReading, ATornDownReaderRunsNoArrivalAndLeavesNoDrainWaiting) {
    LevelReader::Job running, queued;
    {
        auto reader = MakeReader(&SlowRead);
        {
            std::lock_guard lock(g_standIn.mutex);
            g_standIn.blocked = true;
        }
        Ask(*reader, running, "Running", 1.0);
        Ask(*reader, queued, "Queued", 1.0);
        {
            std::unique_lock lock(g_standIn.mutex);
            g_standIn.changed.wait(lock, [] { return g_standIn.running == 1; });
        }
        // Let the running read go while the reader is being torn down.
        std::thread release([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::lock_guard lock(g_standIn.mutex);
            g_standIn.blocked = false;
            g_standIn.changed.notify_all();
        });
        reader.reset(); // waits for the running read
        release.join();
    }
    DrainAt(5.0); // returns: the queued read's place finished empty
    EXPECT_TRUE(arrivals_.empty());
    EXPECT_TRUE(queue_.Empty());
    std::lock_guard lock(g_standIn.mutex);
    EXPECT_EQ(g_standIn.read, std::vector<std::string>{"Running"}) << "the queued read never started";
}

} // namespace
