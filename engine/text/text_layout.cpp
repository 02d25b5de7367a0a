// Text layout: a label's string, its markup read, broken into lines and aligned in its rect as glyph
// quads of the atlas.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/text/font_atlas.h"
#include "engine/text/utf8.h"

namespace rp {
namespace {

// Takes six or eight hex digits, with or without "#"; six leave alpha at 1, so "#ff0000" gives (1,
// 0, 0, 1). A wrong length or a single bad digit gives the whole fallback.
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

std::vector<GlyphQuad> FontAtlas::Layout(std::string_view text, const TextLayoutDef& def, TextBox* block) const {
  struct Char {
    uint32_t cp;
    Color color;
  };
  // Markup first: the characters that show, each with its colour.
  std::vector<Char> chars;
  {
    std::u32string cps = DecodeUtf8(text);
    std::vector<Color> colors{def.color};
    for (size_t i = 0; i < cps.size(); ++i) {
      if (def.rich && cps[i] == '<') {
        size_t close = cps.find('>', i);
        if (close != std::u32string::npos) {
          std::string tag;
          for (size_t k = i + 1; k < close; ++k) tag.push_back(cps[k] < 128 ? char(cps[k]) : '?');
          bool known = true;
          if (tag.rfind("color=", 0) == 0) {
            Color c = ParseHexColor(tag.substr(6), colors.back());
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
  while (start <= chars.size()) {
    size_t end = start;
    float width = 0;
    size_t lastSpace = SIZE_MAX;
    float widthAtSpace = 0;
    while (end < chars.size() && chars[end].cp != '\n') {
      float a = advance(end);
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
  float blockHeight = lineHeight * float(lines.size()) - lineGap_ * k;
  int col = int(def.alignment) % 3, row = int(def.alignment) / 3;
  float top = row == 0   ? def.rectMin.y + def.rectSize.y
              : row == 1 ? def.rectMin.y + (def.rectSize.y + blockHeight) * 0.5f
                         : def.rectMin.y + blockHeight;

  if (block) {
    *block = {{def.rectMin.x + def.rectSize.x, top - blockHeight}, {def.rectMin.x, top}};
    for (const Line& line : lines) {
      float x = col == 0 ? def.rectMin.x : col == 1 ? def.rectMin.x + (def.rectSize.x - line.width) * 0.5f : def.rectMin.x + def.rectSize.x - line.width;
      block->min.x = std::min(block->min.x, x);
      block->max.x = std::max(block->max.x, x + line.width);
    }
  }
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
        q.min = {x + g->offset.x * k, baseline - (g->offset.y + g->size.y) * k};
        q.max = {x + (g->offset.x + g->size.x) * k, baseline - g->offset.y * k};
        q.uvMin = g->uvMin;
        q.uvMax = g->uvMax;
        q.color = chars[i].color;
        out.push_back(q);
      }
      x += g->advance * k;
    }
  }
  return out;
}

TextBox FontAtlas::InkBox(const std::vector<GlyphQuad>& quads, float fontSize) const {
  if (quads.empty()) return {};
  TextBox b{quads.front().min, quads.front().max};
  for (const GlyphQuad& q : quads) {
    b.min = glm::min(b.min, q.min);
    b.max = glm::max(b.max, q.max);
  }
  // The padding around each bitmap holds only the falling distance field; the outline reaches
  // about a tenth of an em past the letters into it.
  float inset = (float(kPadding) / bakePixels_ - 0.1f) * fontSize;
  b.min += inset;
  b.max -= inset;
  return b;
}

float FontAtlas::FitSize(std::string_view text, const TextLayoutDef& def, float authored) const {
  if (def.rectSize.x <= 0 || def.rectSize.y <= 0) return def.fontSize;
  if (authored > 0 && authored < def.fontSize) {
    TextLayoutDef at = def;
    at.fontSize = authored;
    return std::max(FitSize(text, def), FitSize(text, at));
  }
  TextLayoutDef d = def;
  const float slack = 0.5f;
  for (int step = 0; step < 24 && d.fontSize > 1; ++step) {
    // Across, the lines by their advances (a letter's outline may reach past a right-aligned
    // line's end); up and down, the letters themselves too, descenders and outline included.
    TextBox block;
    TextBox ink = InkBox(Layout(text, d, &block), d.fontSize);
    glm::vec2 size = block.max - block.min;
    float top = std::max(block.max.y, ink.max.y), bottom = std::min(block.min.y, ink.min.y);
    if (ink.max.y > ink.min.y) size.y = std::max(size.y, top - bottom);
    bool fits = size.x <= def.rectSize.x + slack && bottom >= def.rectMin.y - slack &&
                top <= def.rectMin.y + def.rectSize.y + slack;
    if (fits || size.x <= 0 || size.y <= 0) return d.fontSize;
    // One line scales straight to the fit; wrapped lines may break anew, so they close in on it.
    float ratio = std::min(def.rectSize.x / size.x, def.rectSize.y / size.y);
    d.fontSize *= std::clamp(ratio, 0.8f, 0.98f);
  }
  return d.fontSize;
}

}  // namespace rp
