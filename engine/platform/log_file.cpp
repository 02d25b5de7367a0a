// The log file is opened without waiting and kept only when it is a regular file: a FIFO nobody
// reads, a terminal or a device put in its place must neither hold up the start nor take the log.
#include "engine/platform/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace rp {

FileLogSink::FileLogSink(const std::filesystem::path& file) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  const std::string name = file.string();
  // Not truncated at open: a FIFO or a device is left as it is, and only a regular file is emptied.
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  struct stat st {};
  // A FIFO without a reader refuses a writer that will not wait (ENXIO).
  if ((fd < 0 && errno == ENXIO) || (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)))) {
    if (fd >= 0) ::close(fd);
    std::fprintf(stderr, "warning: the log file %s is not a regular file; no log file this run\n", name.c_str());
    return;
  }
  if (fd < 0) {
    std::fprintf(stderr, "warning: cannot write the log file %s: %s\n", name.c_str(), std::strerror(errno));
    return;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (::ftruncate(fd, 0) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      !(file_ = ::fdopen(fd, "w"))) {
    std::fprintf(stderr, "warning: cannot write the log file %s: %s\n", name.c_str(), std::strerror(errno));
    ::close(fd);
  }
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
