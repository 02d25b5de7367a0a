#include "engine/platform/log_file.h"

#include <system_error>

namespace rp {

FileLogSink::FileLogSink(const std::filesystem::path& file) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  file_ = std::fopen(file.string().c_str(), "w");
  if (!file_) std::fprintf(stderr, "warning: cannot write the log file %s\n", file.string().c_str());
}

FileLogSink::~FileLogSink() {
  if (file_) std::fclose(file_);
}

void FileLogSink::Write(LogLevel level, std::string_view line) {
  if (!file_) return;
  const char* tag = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
  std::fprintf(file_, "%s%.*s\n", tag, static_cast<int>(line.size()), line.data());
  std::fflush(file_);
}

}  // namespace rp
