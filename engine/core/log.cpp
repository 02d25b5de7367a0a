/*
 * Passes each log line to the attached sinks under one process-wide mutex, so sinks see lines from
 * different threads in the same order. The level helpers all go through LogAt. CaptureSink guards
 * its stored lines with a second mutex, because its queries read them without taking the log's.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>

namespace rp {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<LogSink*> sinks;
};

LogState& State() {
  // Built on first use, so static constructors in other files can already log.
  static LogState state;
  return state;
}

}  // namespace

void LogAt(LogLevel level, std::string_view line) {
  LogState& s = State();
  // The mutex is not recursive, so a sink's Write must not log, attach or detach.
  std::lock_guard lock(s.mutex);
  for (LogSink* sink : s.sinks) sink->Write(level, line);
}

std::string Excerpt(std::string_view value, size_t most) {
  if (value.size() <= most) return std::string(value);
  // With most = 4, "abcé" is 5 bytes and byte 4 is the second half of é, so cut drops to 3 and the
  // result is "abc... (5 bytes)".
  size_t cut = most;
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  return std::string(value.substr(0, cut)) + "... (" + std::to_string(value.size()) + " bytes)";
}

void Log(std::string_view line) { LogAt(LogLevel::Info, line); }
void LogWarning(std::string_view line) { LogAt(LogLevel::Warning, line); }
void LogError(std::string_view line) { LogAt(LogLevel::Error, line); }

void AttachLogSink(LogSink* sink) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (std::find(s.sinks.begin(), s.sinks.end(), sink) == s.sinks.end()) s.sinks.push_back(sink);
}

void DetachLogSink(LogSink* sink) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.sinks.erase(std::remove(s.sinks.begin(), s.sinks.end(), sink), s.sinks.end());
}

void StderrSink::Write(LogLevel level, std::string_view line) {
  if (level < least_) return;
  const char* tag = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
  std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(line.size()), line.data());
}

CaptureSink::CaptureSink() { AttachLogSink(this); }
// Detaching waits for any Write in progress and comes before lines_ and mutex_ are destroyed, so
// none reaches a dead sink.
CaptureSink::~CaptureSink() { DetachLogSink(this); }

void CaptureSink::Write(LogLevel level, std::string_view line) {
  std::lock_guard lock(mutex_);
  lines_.emplace_back(level, std::string(line));
}

std::vector<std::string> CaptureSink::Lines() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& [level, line] : lines_) out.push_back(line);
  return out;
}

std::vector<std::string> CaptureSink::Errors() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& [level, line] : lines_)
    if (level == LogLevel::Error) out.push_back(line);
  return out;
}

// Count takes mutex_ itself, so locking it here as well would deadlock.
bool CaptureSink::Contains(std::string_view exactLine) const { return Count(exactLine) > 0; }

bool CaptureSink::ContainsPrefix(std::string_view prefix) const {
  std::lock_guard lock(mutex_);
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](auto& l) { return std::string_view(l.second).substr(0, prefix.size()) == prefix; });
}

int CaptureSink::Count(std::string_view exactLine) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](auto& l) { return l.second == exactLine; }));
}

void CaptureSink::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace rp
