// Sprite textures by name, premultiplied and mipmapped at load, with their nine-slice borders.
#include "engine/render/gl/renderer_impl.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <stb_image.h>
#include "engine/core/file_read.h"
#include "engine/core/log.h"

namespace rp::gl {

GLuint Renderer::Impl::MakeTexture(const uint8_t* rgba, glm::ivec2 size, bool mipmaps) {
  GLuint id;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (!mipmaps) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    return id;
  }
  // The smaller levels are averaged here rather than by glGenerateMipmap, which costs the
  // software driver far more (it was most of the start-up there); the sprites are premultiplied,
  // so a plain average of the four texels is right.
  std::vector<uint8_t> level(rgba, rgba + size_t(size.x) * size.y * 4), next;
  glm::ivec2 s = size;
  int n = 0;
  while (s.x > 1 || s.y > 1) {
    glm::ivec2 h = glm::max(s / 2, glm::ivec2(1));
    next.assign(size_t(h.x) * h.y * 4, 0);
    for (int y = 0; y < h.y; ++y)
      for (int x = 0; x < h.x; ++x)
        for (int c = 0; c < 4; ++c) {
          int x0 = std::min(2 * x, s.x - 1), x1 = std::min(2 * x + 1, s.x - 1);
          int y0 = std::min(2 * y, s.y - 1), y1 = std::min(2 * y + 1, s.y - 1);
          unsigned sum = level[(size_t(y0) * s.x + x0) * 4 + c] + level[(size_t(y0) * s.x + x1) * 4 + c] +
                         level[(size_t(y1) * s.x + x0) * 4 + c] + level[(size_t(y1) * s.x + x1) * 4 + c];
          next[(size_t(y) * h.x + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
        }
    level.swap(next);
    s = h;
    glTexImage2D(GL_TEXTURE_2D, ++n, GL_RGBA8, s.x, s.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, n);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  return id;
}

void Renderer::Impl::LoadSlices() {
  auto table = ReadRegularFile(def.spriteDir / "slices.txt");
  if (!table.ok()) {
    LogWarning("nine-slice table not read: " + table.error() + "; sprites stretch without fixed borders");
    return;
  }
  std::istringstream in(std::string(table.value().begin(), table.value().end()));
  std::string name;
  float border;
  while (in >> name >> border) slices[name] = border;
}

const Texture& Renderer::Impl::Sprite(const std::string& name) {
  // An empty name is a plain tinted rectangle.
  if (name.empty()) return textures.try_emplace("", Texture{white, {1, 1}, 0, false}).first->second;
  auto it = textures.find(name);
  if (it != textures.end()) return it->second;
  Texture t;
  int w = 0, h = 0, n = 0;
  std::string file = (def.spriteDir / (name + ".png")).string();
  auto png = ReadRegularFile(file);
  unsigned char* data = nullptr;
  if (png.ok() && png.value().size() <= size_t(std::numeric_limits<int>::max()))
    data = stbi_load_from_memory(png.value().data(), int(png.value().size()), &w, &h, &n, 4);
  if (!data) {
    // Shown as a plain tinted rectangle, so the scene still reads; said once per name.
    LogWarning("sprite not found: " + name + " (" +
               (png.ok() ? file + ": not a readable image: " + stbi_failure_reason() : png.error()) + ")");
    t = {white, {1, 1}, 0, true};
  } else {
    // Premultiplied alpha keeps the soft edges of scaled sprites free of dark fringes.
    for (int i = 0; i < w * h; ++i) {
      unsigned a = data[i * 4 + 3];
      for (int c = 0; c < 3; ++c) data[i * 4 + c] = static_cast<uint8_t>((data[i * 4 + c] * a + 127) / 255);
    }
    t.id = MakeTexture(data, {w, h}, true);
    t.size = {w, h};
    stbi_image_free(data);
    if (auto s = slices.find(name); s != slices.end()) t.border = s->second;
  }
  return textures.emplace(name, t).first->second;
}

}  // namespace rp::gl
