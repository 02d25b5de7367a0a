#pragma once
// A log sink that writes every line to a file, flushed line by line so a crash keeps the lines
// that led to it. The player keeps "ringpeg.log" in its data folder, fresh each run.
#include <cstdio>
#include <filesystem>

#include "engine/core/log.h"

namespace rp {

class FileLogSink final : public LogSink {
 public:
  // Opens (and empties) the file without ever waiting on it; ok() is false, with a line on stderr,
  // when it cannot, or when the path is not a regular file (a FIFO, a device, a folder).
  explicit FileLogSink(const std::filesystem::path& file);
  ~FileLogSink() override;
  FileLogSink(const FileLogSink&) = delete;
  FileLogSink& operator=(const FileLogSink&) = delete;

  bool ok() const { return file_ != nullptr; }
  void Write(LogLevel level, std::string_view line) override;

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace rp
