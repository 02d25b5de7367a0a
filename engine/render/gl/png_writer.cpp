#include "engine/render/gl/png_writer.h"

#include <stb_image_write.h>

#include "engine/core/log.h"

namespace rp::gl {

bool WritePng(const std::filesystem::path& file, const std::vector<uint8_t>& rgba, glm::ivec2 size) {
  if (size.x <= 0 || size.y <= 0 || rgba.size() != size_t(size.x) * size.y * 4) {
    LogError("screenshot has no pixels to write: " + file.string());
    return false;
  }
  // zlib's fastest level: a screenshot is a few percent larger and written in a fraction of the
  // time the default level takes, which a run with --screenshot otherwise waits for.
  stbi_write_png_compression_level = 1;
  if (!stbi_write_png(file.string().c_str(), size.x, size.y, 4, rgba.data(), size.x * 4)) {
    LogError("could not write screenshot: " + file.string());
    return false;
  }
  return true;
}

}  // namespace rp::gl
