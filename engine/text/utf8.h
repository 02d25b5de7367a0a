#pragma once
// UTF-8 as the texts are stored, decoded to code points for the font.
#include <cstdint>
#include <string>
#include <string_view>

namespace rp {

// What an invalid byte, or a code point the font lacks, becomes.
inline constexpr uint32_t kReplacementCharacter = 0xFFFD;

// UTF-8 to code points; invalid bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace rp
