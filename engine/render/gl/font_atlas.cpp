/*
 * Bakes a TrueType font into a single-channel atlas of distance-field glyphs, then turns UTF-8
 * text into positioned quads that sample it. Load comes first and fills the glyph table, line
 * metrics, kerning and pixels; the const methods only read them. Measuring and layout share the
 * same path: decode the text, find each glyph, add advances and kerning. Stored metrics are in
 * pixels at the bake size, so results are scaled by the font size over bakePixels_.
 */
#include "engine/render/gl/font_atlas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <atomic>
#include <iterator>
#include <thread>

#include <stb_truetype.h>

#include "engine/core/file_read.h"

namespace rp::gl {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// The first code point takes the high half, so the pairs AV and VA get different keys.
uint64_t PairKey(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }

// The code points baked at load: printable ASCII and the few signs the game's texts use.
std::vector<uint32_t> BakedCodepoints() {
  std::vector<uint32_t> cps;
  for (uint32_t c = 32; c < 127; ++c) cps.push_back(c);
  // kReplacement must be among these, because Find falls back to it.
  for (uint32_t c : {0xD7u, 0xE9u, 0x2022u, 0x2026u, kReplacement}) cps.push_back(c);
  return cps;
}

// Takes six or eight hex digits with an optional #. Six leave alpha at 1: #FF8000 gives 1, 0.502,
// 0, 1. One bad digit rejects the whole colour and returns the fallback.
Color ParseHexColor(std::string_view hex, Color fallback) {
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  if (hex.size() != 6 && hex.size() != 8) return fallback;
  auto byte = [&](size_t i) {
    int v = 0;
    for (size_t k = i; k < i + 2; ++k) {
      char c = hex[k];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    return v;
  };
  Color out{0, 0, 0, 1};
  for (size_t i = 0; i < hex.size() / 2; ++i) {
    int v = byte(i * 2);
    if (v < 0) return fallback;
    out[int(i)] = v / 255.0f;
  }
  return out;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits tell how many bytes follow: 110 one, 1110 two, 11110 three. A stray
    // continuation byte gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size()) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte, and each following byte adds six. C3 A9 gives 3,
    // then 3 * 64 + 0x29 = 0xE9.
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 2) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(kReplacement);
      // Only the lead byte is skipped, so a good character right after a broken sequence survives:
      // C3 followed by A decodes as the replacement sign and A.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

Result<FontAtlas> FontAtlas::Load(const std::filesystem::path& ttf, float bakePixels) {
  FontAtlas a;
  // The font file is needed only while baking: the glyphs, metrics and kerning are copied out.
  auto read = ReadRegularFile(ttf);
  if (!read.ok()) return Error{"cannot read the font: " + read.error()};
  std::vector<uint8_t> fontData = std::move(read.value());
  stbtt_fontinfo info;
  // The reader trusts its input, so only files that start like a font reach it.
  int offset = fontData.size() >= 12 ? stbtt_GetFontOffsetForIndex(fontData.data(), 0) : -1;
  if (offset < 0 || !stbtt_InitFont(&info, fontData.data(), offset)) return Error{"not a TrueType font: " + ttf.string()};
  a.bakePixels_ = bakePixels;
  float scale = stbtt_ScaleForMappingEmToPixels(&info, bakePixels);
  int asc, desc, gap;
  stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
  a.ascent_ = asc * scale;
  // The descent is negative below the baseline, which is why Layout subtracts it to get a line's
  // height.
  a.descent_ = desc * scale;
  a.lineGap_ = gap * scale;

  struct Baked {
    uint32_t cp;
    unsigned char* bitmap;
    int w, h, xoff, yoff;
  };
  std::vector<Baked> baked;
  std::vector<uint32_t> cps = BakedCodepoints();
  for (uint32_t cp : cps) {
    int glyph = stbtt_FindGlyphIndex(&info, int(cp));
    // Index 0 means the font lacks the character. Leaving it out of the table lets Find use the
    // replacement glyph; a space is kept regardless for its advance.
    if (glyph == 0 && cp != ' ') continue;
    int adv, lsb;
    stbtt_GetGlyphHMetrics(&info, glyph, &adv, &lsb);
    Glyph g;
    g.advance = adv * scale;
    a.glyphs_[cp] = g;
    baked.push_back({cp, nullptr, 0, 0, 0, 0});
  }
  // Distance fields are slow to make one by one and independent of each other, so every core
  // takes a share; this is most of the player's start-up otherwise.
  {
    // The core count may be reported as 0, hence the lower bound. The calling thread works too, so
    // one fewer is started.
    unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::atomic<size_t> next{0};
    auto work = [&] {
      // The atomic counter gives each index to one thread, which writes only that entry. The
      // vector must not grow while the threads run, and the joins must come before the sort, which
      // reads the heights.
      for (size_t i; (i = next.fetch_add(1)) < baked.size();) {
        Baked& b = baked[i];
        int glyph = stbtt_FindGlyphIndex(&info, int(b.cp));
        // A glyph without an outline, such as the space, gives a null bitmap and keeps its zero
        // size.
        b.bitmap = stbtt_GetGlyphSDF(&info, scale, glyph, kPadding, kOnEdge, kDistScale, &b.w, &b.h, &b.xoff, &b.yoff);
      }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < workers; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
  }

  // Shelf packing, tallest first, into a power-of-two atlas that grows until everything fits.
  std::sort(baked.begin(), baked.end(), [](const Baked& x, const Baked& y) { return x.h > y.h; });
  int w = 512, h = 256;
  std::vector<glm::ivec2> at(baked.size());
  for (;;) {
    // Glyphs start at 1 and are spaced one pixel apart, so neighbours don't touch. In a width of
    // 512, a glyph 20 wide at x 500 would need 521, so it opens a new shelf below the tallest
    // glyph of the current one.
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
    // Grows the shorter side, from 512x256 to 512x512 to 1024x512, and packs again from the start.
    if (h < w) h *= 2; else w *= 2;
  }
  a.width_ = w;
  a.height_ = h;
  a.pixels_.assign(size_t(w) * h, 0);
  for (size_t i = 0; i < baked.size(); ++i) {
    const Baked& b = baked[i];
    // Sorting changed the order of baked, so the glyph is found by code point; at was filled after
    // the sort and shares its index.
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
      // Kerning is read for printable ASCII only, 95 * 95 pairs. Pairs without any are not stored,
      // and Kern returns 0 for them.
      if (x > 126 || y > 126) continue;
      int k = stbtt_GetCodepointKernAdvance(&info, int(x), int(y));
      if (k) a.kerning_[PairKey(x, y)] = k * scale;
    }
  return a;
}

// Returns null when the font has neither the character nor the replacement sign, so callers must
// check.
const FontAtlas::Glyph* FontAtlas::Find(uint32_t cp) const {
  auto it = glyphs_.find(cp);
  if (it != glyphs_.end()) return &it->second;
  it = glyphs_.find(kReplacement);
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
  // Scaling once at the end keeps width proportional to font size, which best fit in WalkCanvas
  // relies on.
  return pen * fontSize / bakePixels_;
}

// Works in three steps: strip the markup into coloured characters, break them into lines, then
// place the glyphs with y pointing up.
std::vector<GlyphQuad> FontAtlas::Layout(std::string_view text, const TextLayoutDef& def) const {
  struct Char {
    uint32_t cp;
    Color color;
  };
  // Markup first: the characters that show, each with its colour.
  std::vector<Char> chars;
  {
    std::u32string cps = DecodeUtf8(text);
    // A stack, so nested colour tags return to the one around them. The base colour is not popped,
    // so back() stays valid after a surplus closing tag.
    std::vector<Color> colors{def.color};
    for (size_t i = 0; i < cps.size(); ++i) {
      if (def.rich && cps[i] == '<') {
        size_t close = cps.find('>', i);
        // A < with no closing > after it is shown as plain text, and so is an unknown tag.
        if (close != std::u32string::npos) {
          std::string tag;
          for (size_t k = i + 1; k < close; ++k) tag.push_back(cps[k] < 128 ? char(cps[k]) : '?');
          // Bold, italic and size tags count as known only so that they are hidden; they don't
          // change the layout.
          bool known = true;
          if (tag.rfind("color=", 0) == 0) {
            Color c = ParseHexColor(tag.substr(6), colors.back());
            // The tag's alpha is multiplied by the label's, so coloured words fade along with the
            // rest.
            colors.push_back(c * glm::vec4(1, 1, 1, def.color.a));
          } else if (tag == "/color") {
            if (colors.size() > 1) colors.pop_back();
          } else if (!(tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag.rfind("size=", 0) == 0 || tag == "/size")) {
            known = false;
          }
          if (known) {
            i = close;
            continue;
          }
        }
      }
      chars.push_back({cps[i], colors.back()});
    }
  }

  const float k = def.fontSize / bakePixels_;
  auto advance = [&](size_t i) {
    const Glyph* g = Find(chars[i].cp);
    float a = g ? g->advance : 0;
    if (i > 0 && chars[i - 1].cp != '\n') a += Kern(chars[i - 1].cp, chars[i].cp);
    return a * k;
  };

  // Lines as ranges of chars, wrapped at spaces.
  struct Line {
    size_t begin, end;
    float width;
  };
  std::vector<Line> lines;
  size_t start = 0;
  // The <= lets empty text produce one empty line, and text ending in a newline a last empty one.
  while (start <= chars.size()) {
    size_t end = start;
    float width = 0;
    size_t lastSpace = SIZE_MAX;
    float widthAtSpace = 0;
    while (end < chars.size() && chars[end].cp != '\n') {
      float a = advance(end);
      // Goes back to the last space, which belongs to neither line. With advances of 10 and a rect
      // 45 wide, "ab cd" overflows at d, so the line ends after ab with width 20 and the next
      // starts at c. A word with no space before it on its line runs past the edge.
      if (def.wrap && def.rectSize.x > 0 && width + a > def.rectSize.x && lastSpace != SIZE_MAX) {
        end = lastSpace;
        width = widthAtSpace;
        break;
      }
      if (chars[end].cp == ' ') {
        lastSpace = end;
        widthAtSpace = width;
      }
      width += a;
      ++end;
    }
    lines.push_back({start, end, width});
    if (end >= chars.size()) break;
    // Skip the break itself: a newline or the space the line wrapped at.
    start = end + 1;
  }

  float lineHeight = (ascent_ - descent_ + lineGap_) * k;
  // No gap follows the last line: with ascent 40, descent -10 and gap 5, two lines take 2 * 55 - 5
  // = 105.
  float blockHeight = lineHeight * float(lines.size()) - lineGap_ * k;
  // Alignment counts along the rows of a 3x3 grid from the top left, so 5 is row 1, column 2:
  // middle right.
  int col = int(def.alignment) % 3, row = int(def.alignment) / 3;
  // Finds the block's top edge. A block 40 high centred in a rect 100 high from 0 has its top at
  // 70, with 30 free on either side.
  float top = row == 0   ? def.rectMin.y + def.rectSize.y
              : row == 1 ? def.rectMin.y + (def.rectSize.y + blockHeight) * 0.5f
                         : def.rectMin.y + blockHeight;

  std::vector<GlyphQuad> out;
  out.reserve(chars.size());
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& line = lines[li];
    float x = col == 0 ? def.rectMin.x : col == 1 ? def.rectMin.x + (def.rectSize.x - line.width) * 0.5f : def.rectMin.x + def.rectSize.x - line.width;
    float baseline = top - ascent_ * k - lineHeight * float(li);
    for (size_t i = line.begin; i < line.end; ++i) {
      if (i > line.begin) x += Kern(chars[i - 1].cp, chars[i].cp) * k;
      const Glyph* g = Find(chars[i].cp);
      if (!g) continue;
      if (g->hasBitmap) {
        GlyphQuad q;
        // Glyph offsets run downwards from the baseline, so y is flipped: offset -30 and height 40
        // at scale 1 reach from 10 below it to 30 above. The uvs are not flipped, so uvMin.y
        // belongs to the quad's upper edge.
        q.min = {x + g->offset.x * k, baseline - (g->offset.y + g->size.y) * k};
        q.max = {x + (g->offset.x + g->size.x) * k, baseline - g->offset.y * k};
        q.uvMin = g->uvMin;
        q.uvMax = g->uvMax;
        q.color = chars[i].color;
        out.push_back(q);
      }
      // Glyphs without a bitmap advance the pen too, which is how spaces take up room.
      x += g->advance * k;
    }
  }
  return out;
}

}  // namespace rp::gl
