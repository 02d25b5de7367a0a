#pragma once
// A check of a TrueType font before the glyph reader sees it. The reader (stb_truetype) trusts
// every count and offset in the file, so a damaged font would make it read past the file's end,
// recurse without end or assert. This walks every place the reader will look, the way a
// hardened font reader does, and refuses the font with the first thing that does not hold:
// the table directory and each table's bounds, the character map it will pick, the metrics, the
// glyph index, every glyph's outline or components, and the kerning it reads.
#include <cstdint>
#include <vector>

#include "engine/core/result.h"

namespace rp {

struct TrueTypeFacts {
  int glyphs = 0;
  // The largest outline the reader can build for any glyph, components expanded, in vertices.
  int mostVertices = 0;
};

inline constexpr size_t kMaxFontBytes = 32u << 20;

Result<TrueTypeFacts> CheckTrueType(const std::vector<uint8_t>& font);

}  // namespace rp
