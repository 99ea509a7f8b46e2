#pragma once
// Log lines at info, warning and error, fanned out to sinks (console, JSON-lines file, capture).

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

// Concatenates values as text, the way log lines and labels are built.
template <class... Args>
std::string Concat(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}

namespace detail {
// Appends one value as operator<< would write it; the common types (text, integers, floating
// point) without a stream, so formatting a line into a reused buffer does not allocate.
template <class T>
void AppendText(std::string& out, const T& value) {
    using V = std::decay_t<T>;
    if constexpr (std::is_same_v<V, bool>) {
        out.push_back(value ? '1' : '0');
    } else if constexpr (std::is_same_v<V, char> || std::is_same_v<V, signed char> || std::is_same_v<V, unsigned char>) {
        out.push_back(static_cast<char>(value));
    } else if constexpr (std::is_integral_v<V>) {
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out.append(digits, end);
    } else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>) {
        char digits[32];
        int n = std::snprintf(digits, sizeof digits, "%g", static_cast<double>(value)); // the stream's default
        out.append(digits, static_cast<size_t>(std::max(0, std::min(n, static_cast<int>(sizeof digits) - 1))));
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        if (value) out.append(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        out.append(std::string_view(value));
    } else {
        std::ostringstream stream;
        stream << value;
        out.append(stream.str());
    }
}
} // namespace detail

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
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    // Log::Info("Level ", n, " loaded") concatenates its arguments as operator<< writes them.
    template <class A, class B, class... Rest>
    static void Info(const A& a, const B& b, const Rest&... rest) {
        Format(LogLevel::Info, a, b, rest...);
    }
    template <class A, class B, class... Rest>
    static void Warning(const A& a, const B& b, const Rest&... rest) {
        Format(LogLevel::Warning, a, b, rest...);
    }
    template <class A, class B, class... Rest>
    static void Error(const A& a, const B& b, const Rest&... rest) {
        Format(LogLevel::Error, a, b, rest...);
    }

    // The text is copied into a record the log keeps, so a line logged every frame does not
    // allocate once the longest has been seen.
    static void Write(LogLevel level, std::string_view text);

    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    static void ClearSinks();

    // The stepping world reports its frame and time through this, so records carry them.
    using ClockFn = std::function<void(int64_t& frame, double& time)>;
    static void SetClock(ClockFn clock);

private:
    template <class... Args>
    static void Format(LogLevel level, const Args&... args) {
        // Per thread, and taken over while in use: an argument's operator<< may log as well.
        thread_local std::string buffer;
        std::string line = std::move(buffer);
        line.clear();
        (detail::AppendText(line, args), ...);
        Write(level, line);
        buffer = std::move(line);
    }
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
