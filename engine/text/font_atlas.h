#pragma once
// A TrueType font baked into one single-channel atlas of signed distance fields, so that one
// small atlas draws crisp text at every size and outlines cost nothing extra. Pure CPU: the
// renderer uploads `pixels()` once. Layout turns a label's string into glyph quads inside its
// rect: lines break at "\n" and wrap at spaces to the rect's width, and the block is aligned
// inside the rect as the label's alignment says.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/result.h"
#include "engine/core/text_alignment.h"

namespace rp {

struct GlyphQuad {
  glm::vec2 min{0}, max{0};      // rect-local units, y up
  glm::vec2 uvMin{0}, uvMax{0};  // atlas, y down
  Color color{1};
};

struct TextLayoutDef {
  float fontSize = 48;         // em size in the rect's units
  glm::vec2 rectMin{0};        // the rect to align in, local units
  glm::vec2 rectSize{0};
  TextAlignment alignment = TextAlignment::MiddleCenter;
  bool rich = false;           // honour <color=#rrggbb>, <b>, <i> and <size> tags (the last three drop out)
  bool wrap = true;            // break long lines at spaces to fit the rect's width
  Color color{1};
};

class FontAtlas {
 public:
  // The code points every atlas bakes, first to last: printable ASCII, Latin-1 (the accents of
  // Spanish, Portuguese, French and German, the no-break space, guillemets), the French
  // ligatures, the Cyrillic of Russian, and typographic dashes, quotes, bullet and ellipsis. The
  // page's cut of the font keeps the same ranges (web/CMakeLists.txt).
  static constexpr std::pair<uint32_t, uint32_t> kBakedRanges[] = {
      {0x20, 0x7E},     {0xA0, 0xFF},     {0x152, 0x153},   {0x178, 0x178},   {0x400, 0x45F},
      {0x2013, 0x2014}, {0x2018, 0x201E}, {0x2022, 0x2022}, {0x2026, 0x2026}, {0xFFFD, 0xFFFD}};
  // Whether the atlas has a glyph of its own for `codepoint` (the others draw as U+FFFD).
  bool Covers(uint32_t codepoint) const { return glyphs_.count(codepoint) != 0; }

  // Bakes the glyphs of kBakedRanges at `bakePixels` per em.
  static Result<FontAtlas> Load(const std::filesystem::path& ttf, float bakePixels = 40);
  // An atlas baked ahead of time (at build time) by Save, checked against the font file and the
  // bake's own settings: a file made from another font, another size or an older baker is refused.
  static Result<FontAtlas> LoadBaked(const std::filesystem::path& atlas, const std::filesystem::path& ttf,
                                     float bakePixels = 40);
  // The baked atlas when it matches, otherwise the font baked here and now, with one log line
  // that says why the baked file was not used.
  static Result<FontAtlas> LoadBakedOrBake(const std::filesystem::path& atlas, const std::filesystem::path& ttf,
                                           float bakePixels = 40);
  // Writes what LoadBaked reads: metrics, glyphs, kerning and pixels. Needs the pixels.
  Result<void> Save(const std::filesystem::path& atlas) const;

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Once the atlas is on the GPU its pixels are not needed here; the metrics stay.
  void ReleasePixels() { std::vector<uint8_t>().swap(pixels_); }
  // The distance-field value of a glyph's edge, 0..1, and how much the value changes per atlas pixel.
  float edgeValue() const { return kOnEdge / 255.0f; }
  float valuePerPixel() const { return kDistScale / 255.0f; }
  float bakePixels() const { return bakePixels_; }

  // Width of one line in em units times fontSize (no wrapping, no markup).
  float MeasureLine(std::string_view text, float fontSize) const;
  std::vector<GlyphQuad> Layout(std::string_view text, const TextLayoutDef& def) const;

 private:
  static constexpr int kPadding = 6;
  static constexpr int kOnEdge = 180;
  static constexpr float kDistScale = 30;  // value steps per pixel of distance

  struct Glyph {
    glm::vec2 offset{0};  // from the pen on the baseline to the bitmap's top left, bake pixels, y down
    glm::vec2 size{0};    // bitmap size, bake pixels
    glm::vec2 uvMin{0}, uvMax{0};
    float advance = 0;    // bake pixels
    bool hasBitmap = false;
  };
  const Glyph* Find(uint32_t codepoint) const;
  // What a baked file must have been made from: the font's bytes and everything the bake takes.
  static uint64_t Fingerprint(const std::vector<uint8_t>& ttf, float bakePixels);
  float Kern(uint32_t a, uint32_t b) const;

  std::vector<uint8_t> pixels_;
  uint64_t fingerprint_ = 0;
  int width_ = 0, height_ = 0;
  float bakePixels_ = 40;
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;  // bake pixels
  std::unordered_map<uint32_t, Glyph> glyphs_;
  std::unordered_map<uint64_t, float> kerning_;  // bake pixels, only pairs that kern
};

}  // namespace rp
