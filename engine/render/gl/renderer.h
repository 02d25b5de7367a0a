#pragma once
// Draws a scene with OpenGL: the board (lit meshes, sprites, confetti) through the main camera,
// then every canvas in depth-first order of its subtree, with 3D models under canvas nodes (the
// store's cells) drawn in that order over what came before, then a screen overlay. Needs a
// current GL context from the platform; the header itself is free of GL.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/result.h"
#include "engine/text/font_atlas.h"
#include "engine/render/gl/screen_overlay.h"

namespace rp {
class Scene;
}

namespace rp::gl {

struct RendererDef {
  std::filesystem::path spriteDir;  // <name>.png per sprite, and slices.txt
  std::filesystem::path fontFile;
  // Smoothed edges: a pass over the finished frame blends stair-stepped edges of the meshes.
  bool antialias = true;
};

struct RenderStats {
  int drawCalls = 0;
  int meshes = 0;
  int culled = 0;  // meshes left out for lying outside the view
  int quads = 0;
  int meshUploads = 0;  // this frame
};

// A sprite's file read, premultiplied and averaged down to its smaller levels: all the CPU work of
// its texture, which needs no GL and so can be done on other threads while the window opens.
struct DecodedSprite {
  glm::ivec2 size{0};
  std::vector<std::vector<uint8_t>> levels;  // largest first; none when the file could not be read
  std::string error;                         // why not
};
DecodedSprite DecodeSprite(const std::filesystem::path& spriteDir, const std::string& name);

// Why an image file is refused before it is decoded: its header says it is larger than `maxSide`
// pixels on a side or `maxPixels` in all (a small file can claim gigabytes of pixels), or it is
// no image the decoder reads. Empty when it may be decoded.
std::string ImageRefused(const std::vector<uint8_t>& file, int maxSide, long long maxPixels);
// The sprites' bounds: far above any sprite of the game, far below what a phone can hold.
inline constexpr int kMaxSpriteSide = 4096;
inline constexpr long long kMaxSpritePixels = 2048LL * 2048;

class Renderer {
 public:
  // Loads the font and compiles the shaders; an error says what was missing.
  static Result<std::unique_ptr<Renderer>> Create(const RendererDef& def);
  // The same with the font already baked, which needs no GL and can be done on another thread
  // while the window opens.
  static Result<std::unique_ptr<Renderer>> Create(const RendererDef& def, FontAtlas font);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Sprites decoded ahead, each uploaded when first drawn and let go of then.
  void AddDecodedSprites(std::vector<std::pair<std::string, DecodedSprite>> sprites);

  // Draws one frame into the default framebuffer of `pixels` size.
  void Draw(const Scene& scene, glm::ivec2 pixels, const ScreenOverlay* overlay = nullptr);
  // The last drawn frame as RGBA rows, top row first.
  std::vector<uint8_t> ReadPixels(glm::ivec2& size);

  const RenderStats& stats() const { return stats_; }
  // The font the labels are laid out in, for tools that report where the letters fall.
  const FontAtlas& font() const;

 private:
  struct Impl;
  explicit Renderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  RenderStats stats_;
};

}  // namespace rp::gl
