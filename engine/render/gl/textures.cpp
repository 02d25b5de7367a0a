// Sprite textures by name, premultiplied and mipmapped at load (or decoded ahead on another thread
// and uploaded when first drawn), with their nine-slice borders.
#include "engine/render/gl/renderer_impl.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stb_image.h>
#include "engine/core/file_read.h"
#include "engine/core/log.h"

namespace rp::gl {

GLuint Renderer::Impl::MakeTexture(const uint8_t* rgba, glm::ivec2 size) {
  GLuint id;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  return id;
}

GLuint Renderer::Impl::MakeTexture(const DecodedSprite& d) {
  GLuint id = MakeTexture(d.levels[0].data(), d.size);
  glm::ivec2 s = d.size;
  for (size_t n = 1; n < d.levels.size(); ++n) {
    s = glm::max(s / 2, glm::ivec2(1));
    glTexImage2D(GL_TEXTURE_2D, GLint(n), GL_RGBA8, s.x, s.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, d.levels[n].data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(d.levels.size() - 1));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  return id;
}

std::string ImageRefused(const std::vector<uint8_t>& file, int maxSide, long long maxPixels) {
  int w = 0, h = 0, n = 0;
  if (file.size() > size_t(std::numeric_limits<int>::max()) || !stbi_info_from_memory(file.data(), int(file.size()), &w, &h, &n))
    return std::string("not a readable image: ") + stbi_failure_reason();
  if (w > maxSide || h > maxSide || (long long)w * h > maxPixels)
    return std::to_string(w) + " by " + std::to_string(h) + " pixels, more than the limit of " + std::to_string(maxSide) +
           " on a side and " + std::to_string(maxPixels) + " pixels (" + std::to_string(maxPixels * 4 >> 20) + " MB decoded)";
  return "";
}

DecodedSprite DecodeSprite(const std::filesystem::path& spriteDir, const std::string& name) {
  DecodedSprite d;
  int w = 0, h = 0, n = 0;
  std::string file = (spriteDir / (name + ".png")).string();
  auto png = ReadRegularFile(file);
  if (png.ok())
    if (std::string why = ImageRefused(png.value(), kMaxSpriteSide, kMaxSpritePixels); !why.empty()) {
      d.error = file + ": " + why;
      return d;
    }
  unsigned char* data = nullptr;
  if (png.ok() && png.value().size() <= size_t(std::numeric_limits<int>::max()))
    data = stbi_load_from_memory(png.value().data(), int(png.value().size()), &w, &h, &n, 4);
  if (!data) {
    d.error = png.ok() ? file + ": not a readable image: " + stbi_failure_reason() : png.error();
    return d;
  }
  // Premultiplied alpha keeps the soft edges of scaled sprites free of dark fringes.
  std::vector<uint8_t> level(data, data + size_t(w) * h * 4);
  stbi_image_free(data);
  for (size_t i = 0; i < level.size(); i += 4) {
    unsigned a = level[i + 3];
    for (int c = 0; c < 3; ++c) level[i + c] = static_cast<uint8_t>((level[i + c] * a + 127) / 255);
  }
  d.size = {w, h};
  // The smaller levels are averaged here rather than by glGenerateMipmap, which costs the
  // software driver far more (it was most of the start-up there); the sprites are premultiplied,
  // so a plain average of the four texels is right.
  glm::ivec2 s = d.size;
  d.levels.push_back(std::move(level));
  while (s.x > 1 || s.y > 1) {
    const std::vector<uint8_t>& from = d.levels.back();
    glm::ivec2 half = glm::max(s / 2, glm::ivec2(1));
    std::vector<uint8_t> next(size_t(half.x) * half.y * 4, 0);
    for (int y = 0; y < half.y; ++y)
      for (int x = 0; x < half.x; ++x)
        for (int c = 0; c < 4; ++c) {
          int x0 = std::min(2 * x, s.x - 1), x1 = std::min(2 * x + 1, s.x - 1);
          int y0 = std::min(2 * y, s.y - 1), y1 = std::min(2 * y + 1, s.y - 1);
          unsigned sum = from[(size_t(y0) * s.x + x0) * 4 + c] + from[(size_t(y0) * s.x + x1) * 4 + c] +
                         from[(size_t(y1) * s.x + x0) * 4 + c] + from[(size_t(y1) * s.x + x1) * 4 + c];
          next[(size_t(y) * half.x + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
        }
    d.levels.push_back(std::move(next));
    s = half;
  }
  return d;
}

void Renderer::Impl::LoadSlices() {
  auto table = ReadRegularFile(def.spriteDir / "slices.txt");
  if (!table.ok()) {
    LogWarning("nine-slice table not read: " + table.error() + "; sprites stretch without fixed borders");
    return;
  }
  // One sprite a line: its name and its border in pixels. A line that is anything else is skipped
  // and the rest still read; one warning names the lines, so a damaged table is seen.
  std::istringstream in(std::string(table.value().begin(), table.value().end()));
  std::string line, bad;
  int number = 0, skipped = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream fields(line);
    std::string name, rest;
    float border = 0;
    if (!(fields >> name)) continue;  // a blank line
    if (fields >> border && !(fields >> rest) && std::isfinite(border) && border >= 0) {
      slices[name] = border;
      continue;
    }
    if (++skipped <= 3) bad += (bad.empty() ? "" : ", ") + std::to_string(number);
  }
  if (skipped)
    LogWarning("nine-slice table " + (def.spriteDir / "slices.txt").string() + ": " + std::to_string(skipped) +
               (skipped == 1 ? " line is" : " lines are") + " not a sprite name and a border of 0 or more pixels (line " + bad +
               (skipped > 3 ? ", ..." : "") + "); skipped");
}

const Texture& Renderer::Impl::Sprite(const std::string& name) {
  // An empty name is a plain tinted rectangle.
  if (name.empty()) return textures.try_emplace("", Texture{white, {1, 1}, 0, false}).first->second;
  auto it = textures.find(name);
  if (it != textures.end()) return it->second;
  // A sprite decoded ahead (on another thread while the window opened) is only uploaded here.
  DecodedSprite d;
  if (auto ready = decoded.find(name); ready != decoded.end()) {
    d = std::move(ready->second);
    decoded.erase(ready);
  } else {
    d = DecodeSprite(def.spriteDir, name);
  }
  Texture t;
  if (d.levels.empty()) {
    // Shown as a plain tinted rectangle, so the scene still reads; said once per name.
    LogWarning("sprite not found: " + name + " (" + d.error + ")");
    t = {white, {1, 1}, 0, true};
  } else {
    t.id = MakeTexture(d);
    t.size = d.size;
    if (auto s = slices.find(name); s != slices.end()) {
      // A border past the middle would turn the sprite's corners inside out.
      if (2 * s->second <= std::min(d.size.x, d.size.y)) t.border = s->second;
      else LogWarning("nine-slice border of " + name + " is larger than half the sprite; drawn stretched");
    }
  }
  return textures.emplace(name, t).first->second;
}

}  // namespace rp::gl
