/*
 * Sends each log line to the registered sinks, in the order they were added. One shared record is
 * filled, stamped by the clock if there is one, and handed to the sinks, all under one mutex that
 * also guards changes to the sinks and the clock. That mutex is not recursive, so neither a sink's
 * Write nor the clock may call back into Log.
 */
#include "platform/core/Log.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace engine {

namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
    Log::ClockFn clock;
    LogRecord record; // the line being written, its text's capacity kept for the next
};

LogState& State() {
    static LogState state;
    return state;
}

} // namespace

std::string_view ToString(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

void ConsoleLogSink::Write(const LogRecord& record) {
    if (record.level < minimum_) return;
    std::ostream& out = record.level == LogLevel::Info ? std::cout : std::cerr;
    out << '[' << ToString(record.level) << "] " << record.text << '\n';
}

struct JsonLinesLogSink::File {
    std::ofstream out;
};

JsonLinesLogSink::JsonLinesLogSink(const std::string& path) : file_(std::make_unique<File>()) {
    // Truncating means that an earlier log at this path is lost.
    file_->out.open(path, std::ios::out | std::ios::trunc);
    if (!file_->out) throw std::runtime_error("cannot open log file '" + path + "' for writing");
}

// Defaulted here because unique_ptr can delete File only where the type is complete.
JsonLinesLogSink::~JsonLinesLogSink() = default;

void JsonLinesLogSink::Write(const LogRecord& record) {
    nlohmann::json line = {
        {"frame", record.frame}, {"time", record.time}, {"level", ToString(record.level)}, {"text", record.text}};
    // Replace invalid UTF-8 rather than throwing from a log call.
    file_->out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    // Flushed per line so that lines already written survive if the process crashes.
    file_->out.flush();
}

void CaptureLogSink::Write(const LogRecord& record) {
    // Needed besides the log's own mutex, because the readers below do not hold that one.
    std::lock_guard lock(mutex_);
    records_.push_back(record);
}

std::vector<LogRecord> CaptureLogSink::Records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

bool CaptureLogSink::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

// Counts records, not occurrences: a text holding the fragment twice adds one, and an empty
// fragment matches every record.
size_t CaptureLogSink::Count(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(records_.begin(), records_.end(),
                                             [&](const LogRecord& r) { return r.text.find(fragment) != std::string::npos; }));
}

void CaptureLogSink::Clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    LogRecord& record = s.record;
    record.level = level;
    record.text.assign(text);
    // The record is reused, so without a clock the values of an earlier line would otherwise
    // remain.
    record.frame = 0;
    record.time = 0;
    if (s.clock) s.clock(record.frame, record.time);
    // Sinks get a reference to the shared record, which the next line overwrites; one that keeps
    // it must copy it, as CaptureLogSink does.
    for (auto& sink : s.sinks) sink->Write(record);
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.push_back(std::move(sink));
}

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Removes every entry for this sink, even if it was added more than once.
    std::erase(s.sinks, sink);
}

void Log::ClearSinks() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.clear();
}

void Log::SetClock(ClockFn clock) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.clock = std::move(clock);
}

// Sinks already registered go on receiving lines during the capture.
ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CaptureLogSink>()) { Log::AddSink(sink_); }
ScopedLogCapture::~ScopedLogCapture() { Log::RemoveSink(sink_); }

} // namespace engine
