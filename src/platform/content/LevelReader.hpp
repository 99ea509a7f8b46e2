#pragma once
// Level files read and checked off the main thread, on one worker that lives as long as the
// reader and takes the reads in the order they were asked for.
//
// A read goes in a job its owner keeps and reuses. Its result comes back on the main thread
// through the world's queue (MainThreadQueue::Expect): in the drain of the first frame whose
// clock reaches the job's due time, which waits for the worker if it is behind. The frame a level
// arrives on is so fixed by the game's clock, never by how busy the machine is. Once the jobs and
// the reader's lists have their room, asking for a read allocates nothing on the main thread.
//
// A read that throws arrives as a failed one naming the file. A reader destroyed with reads in
// flight finishes the one running, drops the rest and runs no arrival afterwards.

#include "platform/core/MainThreadQueue.hpp"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class ContentLibrary;

class LevelReader {
public:
    struct Result {
        std::shared_ptr<const nlohmann::json> doc; // the level, checked; null when it failed
        std::string file;                          // the level file as messages name it
        std::string error;                         // what was wrong, naming the file
        std::vector<std::string> warmed;           // template files left in the library's cache for the build
    };

    // One read. The owner sets what to read, submits it and leaves it alone until it arrives.
    class Job {
    public:
        std::shared_ptr<ContentLibrary> library;
        std::string name;          // levels/<name>.json
        std::vector<size_t> built; // sorted ContentLoader::TemplateNameHash of templates built already

        // The worker's until the job arrives; then the arrival's to read. Let go after it.
        Result result;

        bool busy() const { return busy_; } // submitted and not arrived yet

    private:
        friend class LevelReader;
        MainThreadQueue::Completion arrival_;
        bool busy_ = false;
    };

    // Reads levels/<name>.json of the library into `out`: parsed and checked as a level, and the
    // templates it uses that are not built yet read into the library's cache for the build.
    using ReadFn = void (*)(const ContentLibrary& library, const std::string& name, const std::vector<size_t>& built, Result& out);
    static void ReadLevel(const ContentLibrary& library, const std::string& name, const std::vector<size_t>& built, Result& out);

    // `arrive` runs on the main thread with each job as it arrives; the worker starts with the
    // first read. `read` stands in for ReadLevel in tests.
    LevelReader(MainThreadQueue& queue, std::function<void(Job&)> arrive, ReadFn read = &ReadLevel);
    ~LevelReader();
    LevelReader(const LevelReader&) = delete;
    LevelReader& operator=(const LevelReader&) = delete;

    // Main thread: reads `job` on the worker; it arrives in the first drain at or after `due`.
    void Submit(Job& job, double due);

private:
    void Work();
    void Read(Job& job);
    void Arrive(Job& job);

    MainThreadQueue& queue_;
    std::function<void(Job&)> arrive_;
    ReadFn read_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // an arrival checks the reader is still there

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Job*> pending_; // submitted, not taken yet, from `next_` on
    size_t next_ = 0;
    bool stop_ = false;
    std::thread worker_;
};

} // namespace engine
