#include "engine/text/font_atlas.h"
#include "engine/text/utf8.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <atomic>
#include <iterator>
#include <system_error>
#include <thread>

#include <stb_truetype.h>

#include "engine/core/file_read.h"
#include "engine/text/truetype_check.h"

namespace rp {
namespace {

uint64_t PairKey(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }

// The code points baked at load: what the six languages of the text tables write.
std::vector<uint32_t> BakedCodepoints() {
  std::vector<uint32_t> cps;
  for (const auto& [first, last] : FontAtlas::kBakedRanges)
    for (uint32_t c = first; c <= last; ++c) cps.push_back(c);
  return cps;
}

}  // namespace

uint64_t FontAtlas::Fingerprint(const std::vector<uint8_t>& ttf, float bakePixels) {
  // FNV-1a over the font, then over the bake's settings and code points: changing any of them
  // makes an atlas baked earlier stale.
  uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](const void* data, size_t n) {
    for (const auto* p = static_cast<const uint8_t*>(data); n--; ++p) h = (h ^ *p) * 0x100000001b3ull;
  };
  mix(ttf.data(), ttf.size());
  const float settings[] = {bakePixels, float(kPadding), float(kOnEdge), kDistScale};
  mix(settings, sizeof settings);
  std::vector<uint32_t> cps = BakedCodepoints();
  mix(cps.data(), cps.size() * sizeof(uint32_t));
  return h;
}

Result<FontAtlas> FontAtlas::Load(const std::filesystem::path& ttf, float bakePixels) {
  FontAtlas a;
  // The font file is needed only while baking: the glyphs, metrics and kerning are copied out.
  auto read = ReadRegularFile(ttf);
  if (!read.ok()) return Error{"cannot read the font: " + read.error()};
  std::vector<uint8_t> fontData = std::move(read.value());
  // The glyph reader trusts every count and offset in the file; only a font whose every table,
  // map and glyph it will read lies inside the file reaches it.
  auto checked = CheckTrueType(fontData);
  if (!checked.ok()) return Error{"not a usable TrueType font: " + ttf.string() + ": " + checked.error()};
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, fontData.data(), 0)) return Error{"not a usable TrueType font: " + ttf.string()};
  a.bakePixels_ = bakePixels;
  a.fingerprint_ = Fingerprint(fontData, bakePixels);
  float scale = stbtt_ScaleForMappingEmToPixels(&info, bakePixels);
  int asc, desc, gap;
  stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
  a.ascent_ = asc * scale;
  a.descent_ = desc * scale;
  a.lineGap_ = gap * scale;

  struct Baked {
    uint32_t cp;
    unsigned char* bitmap;
    int w, h, xoff, yoff;
  };
  std::vector<Baked> baked;
  std::vector<uint32_t> cps = BakedCodepoints();
  std::unordered_map<uint32_t, int> glyphOf;
  // What the distance fields will cost: each pixel of a glyph's box measures its outline.
  const int largestSide = int(8 * bakePixels) + 2 * kPadding;
  double cost = 0;
  for (uint32_t cp : cps) {
    int glyph = stbtt_FindGlyphIndex(&info, int(cp));
    if (glyph < 0 || glyph >= checked.value().glyphs)
      return Error{"not a usable TrueType font: " + ttf.string() + ": the character map sends " + std::to_string(cp) +
                   " to glyph " + std::to_string(glyph) + " of " + std::to_string(checked.value().glyphs)};
    if (glyph == 0 && cp != ' ') continue;
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    if (x1 - x0 + 2 * kPadding > largestSide || y1 - y0 + 2 * kPadding > largestSide)
      return Error{"not a usable TrueType font: " + ttf.string() + ": the glyph of " + std::to_string(cp) + " is " +
                   std::to_string(x1 - x0) + " by " + std::to_string(y1 - y0) + " pixels at " + std::to_string(int(bakePixels)) +
                   " pixels per em, larger than " + std::to_string(largestSide)};
    stbtt_vertex* shape = nullptr;
    int vertices = stbtt_GetGlyphShape(&info, glyph, &shape);
    stbtt_FreeShape(&info, shape);
    cost += double(x1 - x0 + 2 * kPadding) * double(y1 - y0 + 2 * kPadding) * vertices;
    glyphOf[cp] = glyph;
    int adv, lsb;
    stbtt_GetGlyphHMetrics(&info, glyph, &adv, &lsb);
    Glyph g;
    g.advance = adv * scale;
    a.glyphs_[cp] = g;
    baked.push_back({cp, nullptr, 0, 0, 0, 0});
  }
  // Distance fields are slow to make one by one and independent of each other, so every core
  // takes a share; this is most of the player's start-up otherwise.
  if (cost > 2e9) return Error{"not a usable TrueType font: " + ttf.string() + ": its outlines are too large to bake"};
  {
    unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::atomic<size_t> next{0};
    auto work = [&] {
      for (size_t i; (i = next.fetch_add(1)) < baked.size();) {
        Baked& b = baked[i];
        int glyph = glyphOf.at(b.cp);
        b.bitmap = stbtt_GetGlyphSDF(&info, scale, glyph, kPadding, kOnEdge, kDistScale, &b.w, &b.h, &b.xoff, &b.yoff);
      }
    };
    std::vector<std::thread> pool;
    // A process short of memory or threads may not get another one: the hands it has bake the
    // same atlas, only slower (a thrown start would end the process with the pool unjoined).
    for (unsigned t = 1; t < workers; ++t) {
      try {
        pool.emplace_back(work);
      } catch (const std::system_error&) {
        break;
      }
    }
    work();
    for (auto& t : pool) t.join();
  }

  // Shelf packing, tallest first, into a power-of-two atlas that grows until everything fits.
  std::sort(baked.begin(), baked.end(), [](const Baked& x, const Baked& y) { return x.h > y.h; });
  int w = 512, h = 256;
  std::vector<glm::ivec2> at(baked.size());
  for (;;) {
    int x = 1, y = 1, shelf = 0;
    bool fits = true;
    for (size_t i = 0; i < baked.size() && fits; ++i) {
      if (!baked[i].bitmap) continue;
      if (x + baked[i].w + 1 > w) {
        x = 1;
        y += shelf + 1;
        shelf = 0;
      }
      if (y + baked[i].h + 1 > h) fits = false;
      at[i] = {x, y};
      x += baked[i].w + 1;
      shelf = std::max(shelf, baked[i].h);
    }
    if (fits) break;
    if (h < w) h *= 2; else w *= 2;
  }
  a.width_ = w;
  a.height_ = h;
  a.pixels_.assign(size_t(w) * h, 0);
  for (size_t i = 0; i < baked.size(); ++i) {
    const Baked& b = baked[i];
    Glyph& g = a.glyphs_[b.cp];
    if (!b.bitmap) continue;
    for (int row = 0; row < b.h; ++row)
      std::copy_n(b.bitmap + size_t(row) * b.w, b.w, a.pixels_.begin() + size_t(at[i].y + row) * w + at[i].x);
    g.hasBitmap = true;
    g.offset = {float(b.xoff), float(b.yoff)};
    g.size = {float(b.w), float(b.h)};
    g.uvMin = {float(at[i].x) / w, float(at[i].y) / h};
    g.uvMax = {float(at[i].x + b.w) / w, float(at[i].y + b.h) / h};
    stbtt_FreeSDF(b.bitmap, nullptr);
  }
  for (uint32_t x : cps)
    for (uint32_t y : cps) {
      if (x > 126 || y > 126 || !glyphOf.count(x) || !glyphOf.count(y)) continue;
      int k = stbtt_GetGlyphKernAdvance(&info, glyphOf[x], glyphOf[y]);
      if (k) a.kerning_[PairKey(x, y)] = k * scale;
    }
  return a;
}

const FontAtlas::Glyph* FontAtlas::Find(uint32_t cp) const {
  auto it = glyphs_.find(cp);
  if (it != glyphs_.end()) return &it->second;
  it = glyphs_.find(kReplacementCharacter);
  return it != glyphs_.end() ? &it->second : nullptr;
}

float FontAtlas::Kern(uint32_t a, uint32_t b) const {
  auto it = kerning_.find(PairKey(a, b));
  return it == kerning_.end() ? 0 : it->second;
}

float FontAtlas::MeasureLine(std::string_view text, float fontSize) const {
  float pen = 0;
  uint32_t prev = 0;
  for (uint32_t cp : DecodeUtf8(text)) {
    if (const Glyph* g = Find(cp)) pen += g->advance + (prev ? Kern(prev, cp) : 0);
    prev = cp;
  }
  return pen * fontSize / bakePixels_;
}

}  // namespace rp
