#pragma once
// Whole-file reads that cannot hang or run away: only a regular file is read, never a FIFO, a
// device or a folder (the open never waits for a writer), and only up to a size limit.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/result.h"

namespace rp {

// Levels, scenes and the files a developer uploads are well below this.
inline constexpr size_t kMaxDataFileBytes = size_t{8} << 20;

// The file's bytes, or an error that says why not ("not a regular file", "larger than ...", or
// the system's reason).
Result<std::vector<uint8_t>> ReadRegularFile(const std::filesystem::path& file, size_t maxBytes = kMaxDataFileBytes);

// The same checks made when the file is opened, with the read left for later and made straight
// into the caller's buffer: a large file is then never held twice (an upload appends it to the
// request body it is sent from).
class RegularFile {
 public:
  static Result<RegularFile> Open(const std::filesystem::path& file, size_t maxBytes = kMaxDataFileBytes);

  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  // The size when opened; the read takes what is there when it is made, up to the limit.
  size_t Size() const { return size_; }
  const std::filesystem::path& Path() const { return path_; }

  // Appends the whole file, from its start, to out (it may be read more than once). On an error
  // out is left as it was.
  Result<void> AppendTo(std::string& out) const;
  Result<void> AppendTo(std::vector<uint8_t>& out) const;

 private:
  RegularFile(int fd, size_t size, size_t maxBytes, std::filesystem::path path)
      : fd_(fd), size_(size), maxBytes_(maxBytes), path_(std::move(path)) {}
  template <class Buffer>
  Result<void> Append(Buffer& out) const;

  int fd_ = -1;
  size_t size_ = 0;
  size_t maxBytes_ = 0;
  std::filesystem::path path_;
};

}  // namespace rp
