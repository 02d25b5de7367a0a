/*
 * Decodes UTF-8 in one forward pass: the lead byte sets the sequence length, and a malformed or
 * cut-off sequence yields one replacement character and skips a single byte.
 */
#include "engine/text/utf8.h"

namespace rp {

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size()) {
      out.push_back(kReplacementCharacter);
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits: one extra byte gives 0x1F, so C3 A9 decodes as
    // 3 << 6 | 0x29 = 0xE9.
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
      out.push_back(kReplacementCharacter);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

}  // namespace rp
