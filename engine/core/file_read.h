#pragma once
// Whole-file reads that cannot hang or run away: only a regular file is read, never a FIFO, a
// device or a folder (the open never waits for a writer), and only up to a size limit.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/core/result.h"

namespace rp {

// Levels, scenes and the files a developer uploads are well below this.
inline constexpr size_t kMaxDataFileBytes = size_t{8} << 20;

// The file's bytes, or an error that says why not ("not a regular file", "larger than ...", or
// the system's reason).
Result<std::vector<uint8_t>> ReadRegularFile(const std::filesystem::path& file, size_t maxBytes = kMaxDataFileBytes);

}  // namespace rp
