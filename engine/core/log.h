#pragma once
// The engine's text log: one process-wide list of sinks. The player writes to stderr and a file;
// tests attach a CaptureSink and assert on the game's exact lines.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace rp {

enum class LogLevel { Info, Warning, Error };

class LogSink {
 public:
  virtual ~LogSink() = default;
  // Called with the log's lock held, possibly from any thread; keep it short.
  virtual void Write(LogLevel level, std::string_view line) = 0;
};

// Every line goes to every attached sink, in attach order. Safe to call from any thread.
void Log(std::string_view line);
void LogWarning(std::string_view line);
void LogError(std::string_view line);
void LogAt(LogLevel level, std::string_view line);

// A value as an error line may quote it: whole when it is short, else its first `most` bytes
// (never half a UTF-8 character) and how long it was, so a damaged file cannot make a line of
// megabytes.
std::string Excerpt(std::string_view value, size_t most = 48);

// Sinks are not owned; detach before destroying one (CaptureSink does it itself).
void AttachLogSink(LogSink* sink);
void DetachLogSink(LogSink* sink);

// Writes "LEVEL line" to stderr; warnings and errors are marked, info lines are plain. Lines
// below `least` are left out, so a terminal can stay quiet while a file keeps everything.
class StderrSink final : public LogSink {
 public:
  explicit StderrSink(LogLevel least = LogLevel::Info) : least_(least) {}
  void Write(LogLevel level, std::string_view line) override;

 private:
  LogLevel least_;
};

// Keeps every line it sees while attached; attaches itself on construction.
class CaptureSink final : public LogSink {
 public:
  CaptureSink();
  ~CaptureSink() override;
  CaptureSink(const CaptureSink&) = delete;
  CaptureSink& operator=(const CaptureSink&) = delete;

  void Write(LogLevel level, std::string_view line) override;

  std::vector<std::string> Lines() const;
  std::vector<std::string> Errors() const;
  bool Contains(std::string_view exactLine) const;
  bool ContainsPrefix(std::string_view prefix) const;
  int Count(std::string_view exactLine) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<LogLevel, std::string>> lines_;
};

}  // namespace rp
