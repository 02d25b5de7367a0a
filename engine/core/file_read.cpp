#include "engine/core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace rp {

namespace {

Error TooLarge(const std::filesystem::path& file, size_t maxBytes) {
  return Error{file.string() + " is larger than the limit of " + std::to_string(maxBytes) + " bytes"};
}

}  // namespace

Result<RegularFile> RegularFile::Open(const std::filesystem::path& file, size_t maxBytes) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Error{"cannot open " + file.string() + ": " + std::strerror(errno)};
  RegularFile opened(fd, 0, maxBytes, file);
  struct stat info{};
  if (::fstat(fd, &info) != 0) return Error{"cannot read " + file.string() + ": " + std::strerror(errno)};
  if (S_ISDIR(info.st_mode)) return Error{file.string() + " is a folder, not a file"};
  if (!S_ISREG(info.st_mode)) return Error{file.string() + " is not a regular file"};
  if (static_cast<uintmax_t>(info.st_size) > maxBytes) return TooLarge(file, maxBytes);
  opened.size_ = static_cast<size_t>(info.st_size);
  return opened;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), maxBytes_(other.maxBytes_), path_(std::move(other.path_)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    maxBytes_ = other.maxBytes_;
    path_ = std::move(other.path_);
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

template <class Buffer>
Result<void> RegularFile::Append(Buffer& out) const {
  const size_t start = out.size();
  auto fail = [&](Error error) -> Result<void> {
    out.resize(start);
    return error;
  };
  if (fd_ < 0) return fail(Error{"cannot read " + path_.string() + ": the file is not open"});
  // Room for the size the file had when opened; a caller that reserved it sees no reallocation.
  out.resize(start + size_);
  size_t got = 0;
  for (;;) {
    if (got == out.size() - start) {
      // Full: a probe into a small local buffer tells the end of the file from a file that grew,
      // without enlarging the caller's buffer in the usual case. Growth is read up to the limit
      // and one byte past it, no further.
      char probe[4096];
      size_t want = std::min(sizeof probe, maxBytes_ + 1 - std::min(maxBytes_ + 1, got));
      if (want == 0) return fail(TooLarge(path_, maxBytes_));
      ssize_t n = ::pread(fd_, probe, want, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(Error{"cannot read " + path_.string() + ": " + std::strerror(errno)});
      if (n == 0) break;
      out.insert(out.end(), probe, probe + n);
      got += static_cast<size_t>(n);
      continue;
    }
    ssize_t n = ::pread(fd_, reinterpret_cast<char*>(out.data()) + start + got, out.size() - start - got,
                        static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(Error{"cannot read " + path_.string() + ": " + std::strerror(errno)});
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > maxBytes_) return fail(TooLarge(path_, maxBytes_));
  // A file that shrank since it was opened keeps only what was read.
  out.resize(start + got);
  return {};
}

Result<void> RegularFile::AppendTo(std::string& out) const { return Append(out); }
Result<void> RegularFile::AppendTo(std::vector<uint8_t>& out) const { return Append(out); }

Result<std::vector<uint8_t>> ReadRegularFile(const std::filesystem::path& file, size_t maxBytes) {
  auto opened = RegularFile::Open(file, maxBytes);
  if (!opened.ok()) return Error{opened.error()};
  std::vector<uint8_t> bytes;
  if (auto read = opened.value().AppendTo(bytes); !read.ok()) return Error{read.error()};
  return bytes;
}

}  // namespace rp
