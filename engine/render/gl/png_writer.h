#pragma once
// Screenshots to disk; needs no GL, only the pixels the renderer read back.
#include <cstdint>
#include <filesystem>
#include <vector>

#include <glm/glm.hpp>

namespace rp::gl {

// Writes RGBA rows (top row first) as a PNG; false with a log line when it cannot.
bool WritePng(const std::filesystem::path& file, const std::vector<uint8_t>& rgba, glm::ivec2 size);

}  // namespace rp::gl
