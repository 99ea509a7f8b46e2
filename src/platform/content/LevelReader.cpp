#include "platform/content/LevelReader.hpp"
#include "platform/content/ContentLibrary.hpp"
#include "platform/content/ContentLoader.hpp"
#include "platform/content/ContentSchema.hpp"

#include <algorithm>
#include <cassert>
#include <exception>

namespace engine {

// Worker thread: read and check the level, and warm the cache with the templates it uses that are
// not built yet (`built`: the main thread's when the read was asked for).
void LevelReader::ReadLevel(const ContentLibrary& library, const std::string& name, const std::vector<size_t>& built,
                            Result& out) {
    const std::string relative = "levels/" + name + ".json";
    out.file = library.DisplayName(relative);
    out.doc = library.Read(relative, out.error, /*keep=*/false); // built once, then let go
    if (!out.doc) return;
    if (!CheckDocument(*out.doc, DocumentKind::Level, out.file, out.error)) {
        out.doc.reset();
        return;
    }
    std::vector<std::string> templates;
    CollectTemplateNames(*out.doc, templates);
    for (size_t i = 0; i < templates.size(); ++i) {
        if (!ContentLibrary::IsValidName(templates[i])) continue;
        // A template built already is skipped with what it uses. A name whose hash matches a
        // built one by chance is only read on the main thread instead.
        if (std::binary_search(built.begin(), built.end(), ContentLoader::TemplateNameHash(templates[i]))) continue;
        std::string file = "templates/" + templates[i] + ".json";
        std::string ignored; // the main thread reports what is wrong with a template
        if (auto t = library.Read(file, ignored)) {
            CollectTemplateNames(*t, templates);
            out.warmed.push_back(std::move(file));
        }
    }
}

LevelReader::LevelReader(MainThreadQueue& queue, std::function<void(Job&)> arrive, ReadFn read)
    : queue_(queue), arrive_(std::move(arrive)), read_(read) {}

LevelReader::~LevelReader() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        // Reads not started never will be: their places in the queue finish empty, so no drain
        // waits for them.
        for (size_t i = next_; i < pending_.size(); ++i) {
            pending_[i]->arrival_ = {};
            pending_[i]->busy_ = false;
        }
        pending_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    alive_.reset();
}

void LevelReader::Submit(Job& job, double due) {
    assert(!job.busy_ && "a job is submitted again before it arrived");
    job.busy_ = true;
    job.arrival_ = queue_.Expect(due);
    {
        std::lock_guard lock(mutex_);
        if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
        pending_.push_back(&job);
    }
    wake_.notify_one();
}

void LevelReader::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || next_ < pending_.size(); });
        if (stop_) return;
        Job& job = *pending_[next_++];
        if (next_ == pending_.size()) {
            pending_.clear(); // keeps its room
            next_ = 0;
        }
        lock.unlock();
        Read(job);
        lock.lock();
    }
}

void LevelReader::Read(Job& job) {
    Result& r = job.result;
    r.doc.reset();
    r.file.clear();
    r.error.clear();
    r.warmed.clear();
    const char* failure = nullptr;
    std::string what;
    try {
        read_(*job.library, job.name, job.built, r);
    } catch (const std::exception& e) {
        what = e.what();
        failure = what.c_str();
    } catch (...) {
        failure = "unknown error";
    }
    if (failure) { // handed over as a failed load, never lost on this thread
        r.doc.reset();
        r.file = job.library->DisplayName("levels/" + job.name + ".json");
        r.error = r.file + ": could not be read: " + failure;
    }
    job.arrival_.Deliver([token = std::weak_ptr<int>(alive_), this, &job] {
        if (!token.expired()) Arrive(job);
    });
}

void LevelReader::Arrive(Job& job) {
    arrive_(job);
    // A template the build did not take (failed, or built meanwhile) is not kept either.
    for (const std::string& relative : job.result.warmed) job.library->Forget(relative);
    job.result.doc.reset();
    job.busy_ = false;
}

} // namespace engine
