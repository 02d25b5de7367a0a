#include "engine/core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace rp {

Result<std::vector<uint8_t>> ReadRegularFile(const std::filesystem::path& file, size_t maxBytes) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Error{"cannot open " + file.string() + ": " + std::strerror(errno)};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info{};
  if (::fstat(fd, &info) != 0) return Error{"cannot read " + file.string() + ": " + std::strerror(errno)};
  if (S_ISDIR(info.st_mode)) return Error{file.string() + " is a folder, not a file"};
  if (!S_ISREG(info.st_mode)) return Error{file.string() + " is not a regular file"};
  auto tooLarge = [&] {
    return Error{file.string() + " is larger than the limit of " + std::to_string(maxBytes) + " bytes"};
  };
  if (static_cast<uintmax_t>(info.st_size) > maxBytes) return tooLarge();
  std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
  size_t got = 0;
  // A file that grows while it is read is read up to the limit and one byte past it, no further.
  for (;;) {
    if (got == bytes.size()) {
      if (bytes.size() > maxBytes) return tooLarge();
      bytes.resize(std::min(maxBytes + 1, bytes.size() + 4096));
    }
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error{"cannot read " + file.string() + ": " + std::strerror(errno)};
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > maxBytes) return tooLarge();
  bytes.resize(got);
  return bytes;
}

}  // namespace rp
