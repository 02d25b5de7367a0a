#include "engine/core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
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

// Opens the file and checks what it is. O_NONBLOCK: opening a FIFO for reading would otherwise
// wait for a writer. Gives the descriptor, or -1 with the reason in `error`.
int OpenChecked(const std::filesystem::path& file, size_t maxBytes, size_t& size, Error& error) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = Error{"cannot open " + file.string() + ": " + std::strerror(errno)};
    return -1;
  }
  struct stat info{};
  if (::fstat(fd, &info) != 0) {
    error = Error{"cannot read " + file.string() + ": " + std::strerror(errno)};
  } else if (S_ISDIR(info.st_mode)) {
    error = Error{file.string() + " is a folder, not a file"};
  } else if (!S_ISREG(info.st_mode)) {
    error = Error{file.string() + " is not a regular file"};
  } else if (static_cast<uintmax_t>(info.st_size) > maxBytes) {
    error = TooLarge(file, maxBytes);
  } else {
    size = static_cast<size_t>(info.st_size);
    return fd;
  }
  ::close(fd);
  return -1;
}

// Reads `room` bytes into `buffer` and, only once those are all there, up to `want` more into
// `probe`, both from offset `at`: one preadv. The browser build's preadv reads every part from
// the same offset, so there it is two reads, the second only when the first filled its part.
ssize_t ReadBoth(int fd, char* buffer, size_t room, char* probe, size_t want, off_t at) {
#ifdef __EMSCRIPTEN__
  ssize_t n = room ? ::pread(fd, buffer, room, at) : 0;
  if (n < 0 || size_t(n) < room || want == 0) return n;
  ssize_t more = ::pread(fd, probe, want, at + n);
  // A failed second read leaves what the first gave; the caller reads on from there.
  return more < 0 ? (n > 0 ? n : more) : n + more;
#else
  struct iovec parts[2] = {{buffer, room}, {probe, want}};
  return ::preadv(fd, parts, 2, at);
#endif
}

// Appends the whole file behind fd, from its start, to out; on an error out is left as it was.
// The first read asks for the size the file had when opened and, in the same call, for a little
// more into a small local buffer: when that part stays empty the file is read whole with one
// system call, and the end of a file that grew or shrank since is found by reading on, as
// before, up to the limit and one byte past it, no further.
template <class Buffer>
Result<void> AppendFile(int fd, size_t size, size_t maxBytes, const std::filesystem::path& file, Buffer& out) {
  const size_t start = out.size();
  auto fail = [&](Error error) -> Result<void> {
    out.resize(start);
    return error;
  };
  // Room for the size the file had when opened; a caller that reserved it sees no reallocation.
  out.resize(start + size);
  char probe[4096];
  size_t got = 0;
  for (bool first = true;; first = false) {
    const size_t room = out.size() - start - got;
    // Past the room: only as much as tells the end from growth, and never past the limit.
    const size_t want = std::min(sizeof probe, maxBytes + 1 - std::min(maxBytes + 1, got + room));
    if (room == 0 && want == 0) return fail(TooLarge(file, maxBytes));
    ssize_t n = ReadBoth(fd, reinterpret_cast<char*>(out.data()) + start + got, room, probe, want, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(Error{"cannot read " + file.string() + ": " + std::strerror(errno)});
    size_t read = static_cast<size_t>(n);
    if (read > room) {
      // The file grew: what came into the probe is appended, and reading goes on.
      out.insert(out.end(), probe, probe + (read - room));
      got += read;
      continue;
    }
    got += read;
    // Filled to the size seen at the open with nothing beyond: a regular file read short ends
    // there. Any other short read is followed by another, until one gives nothing.
    if (first && got == size) break;
    if (read == 0) break;
  }
  if (got > maxBytes) return fail(TooLarge(file, maxBytes));
  // A file that shrank since it was opened keeps only what was read.
  out.resize(start + got);
  return {};
}

}  // namespace

Result<RegularFile> RegularFile::Open(const std::filesystem::path& file, size_t maxBytes) {
  size_t size = 0;
  Error error;
  int fd = OpenChecked(file, maxBytes, size, error);
  if (fd < 0) return error;
  return RegularFile(fd, size, maxBytes, file);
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
  if (fd_ < 0) return Error{"cannot read " + path_.string() + ": the file is not open"};
  return AppendFile(fd_, size_, maxBytes_, path_, out);
}

Result<void> RegularFile::AppendTo(std::string& out) const { return Append(out); }
Result<void> RegularFile::AppendTo(std::vector<uint8_t>& out) const { return Append(out); }

Result<std::vector<uint8_t>> ReadRegularFile(const std::filesystem::path& file, size_t maxBytes) {
  // Straight on the descriptor: a RegularFile would copy the path for its messages.
  size_t size = 0;
  Error error;
  int fd = OpenChecked(file, maxBytes, size, error);
  if (fd < 0) return error;
  std::vector<uint8_t> bytes;
  Result<void> read = AppendFile(fd, size, maxBytes, file, bytes);
  ::close(fd);
  if (!read.ok()) return Error{read.error()};
  return bytes;
}

}  // namespace rp
