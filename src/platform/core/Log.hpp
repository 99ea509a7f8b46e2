#pragma once
// Log lines at info, warning and error, fanned out to sinks (console, JSON-lines file, capture).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Concatenates values as text, the way log lines and labels are built.
template <class... Args>
std::string Concat(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}

enum class LogLevel { Info, Warning, Error };

std::string_view ToString(LogLevel level);

struct LogRecord {
    LogLevel level = LogLevel::Info;
    std::string text;
    int64_t frame = 0; // frame number of the world that was stepping, 0 outside a frame
    double time = 0;   // that world's unscaled time in seconds
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogRecord& record) = 0;
};

// Writes "[level] text" to stderr (warnings and errors) or stdout (info).
class ConsoleLogSink final : public LogSink {
public:
    explicit ConsoleLogSink(LogLevel minimum = LogLevel::Info) : minimum_(minimum) {}
    void Write(const LogRecord& record) override;

private:
    LogLevel minimum_;
};

// One JSON object per line: {"frame":N,"time":S,"level":"info","text":"..."}.
class JsonLinesLogSink final : public LogSink {
public:
    // Throws std::runtime_error naming the path when the file cannot be opened.
    explicit JsonLinesLogSink(const std::string& path);
    ~JsonLinesLogSink() override;
    void Write(const LogRecord& record) override;

private:
    struct File;
    std::unique_ptr<File> file_;
};

// Keeps every record in memory, for tests.
class CaptureLogSink final : public LogSink {
public:
    void Write(const LogRecord& record) override;
    std::vector<LogRecord> Records() const;
    bool Contains(std::string_view fragment) const;
    size_t Count(std::string_view fragment) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;
};

class Log {
public:
    static void Info(std::string text) { Write(LogLevel::Info, std::move(text)); }
    static void Warning(std::string text) { Write(LogLevel::Warning, std::move(text)); }
    static void Error(std::string text) { Write(LogLevel::Error, std::move(text)); }

    // Log::Info("Level ", n, " loaded") concatenates its arguments with operator<<.
    template <class A, class B, class... Rest>
    static void Info(A&& a, B&& b, Rest&&... rest) {
        Write(LogLevel::Info, Concat(a, b, rest...));
    }
    template <class A, class B, class... Rest>
    static void Warning(A&& a, B&& b, Rest&&... rest) {
        Write(LogLevel::Warning, Concat(a, b, rest...));
    }
    template <class A, class B, class... Rest>
    static void Error(A&& a, B&& b, Rest&&... rest) {
        Write(LogLevel::Error, Concat(a, b, rest...));
    }

    static void Write(LogLevel level, std::string text);

    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    static void ClearSinks();

    // The stepping world reports its frame and time through this, so records carry them.
    using ClockFn = std::function<void(int64_t& frame, double& time)>;
    static void SetClock(ClockFn clock);
};

// Adds a capture sink for the lifetime of the scope.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    CaptureLogSink& operator*() { return *sink_; }
    CaptureLogSink* operator->() { return sink_.get(); }

private:
    std::shared_ptr<CaptureLogSink> sink_;
};

} // namespace engine
