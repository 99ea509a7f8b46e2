#pragma once
// The headless front end: no window, no sound device, a virtual clock. Every frame advances the
// world by exactly 1/fps seconds, so a run is the same on any machine and as fast as it computes.

#include "platform/core/Log.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace ragdoll {

class GameApp;
struct LaunchOptions;

// A run without --frames or --seconds lasts this long in virtual time.
inline constexpr double kDefaultHeadlessSeconds = 10.0;

// The frames a run steps: --frames, --seconds * fps (the fewer when both are given), else
// kDefaultHeadlessSeconds * fps.
int64_t HeadlessFrameCount(const LaunchOptions& options);

struct HeadlessResult {
    int64_t frames = 0;
    int fps = 60;
    double virtualSeconds = 0;
    double realSeconds = 0;
};

// Steps the app's world on the virtual clock until the run's frame count.
HeadlessResult RunHeadless(GameApp& app);

// Counts log lines by level, for the end-of-run summary.
class LogCounterSink final : public engine::LogSink {
public:
    void Write(const engine::LogRecord& record) override;
    int64_t count(engine::LogLevel level) const { return counts_[static_cast<size_t>(level)].load(); }
    int64_t total() const;

private:
    std::array<std::atomic<int64_t>, 3> counts_{};
};

// Counts the log lines that begin with a given text (levels won, for the summary of a bot run).
class LinePrefixCounter final : public engine::LogSink {
public:
    explicit LinePrefixCounter(std::string prefix) : prefix_(std::move(prefix)) {}
    void Write(const engine::LogRecord& record) override {
        if (record.text.compare(0, prefix_.size(), prefix_) == 0) ++count_;
    }
    int64_t count() const { return count_.load(); }

private:
    std::string prefix_;
    std::atomic<int64_t> count_{0};
};

// What happened, for people: frames and time, the scene's objects and where they ended, the log.
std::string DescribeRun(GameApp& app, const HeadlessResult& result, const LogCounterSink& log);

} // namespace ragdoll
