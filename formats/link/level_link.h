#pragma once
// A level record as a short text for a link's address: base64url (no padding) of a small binary
// form that starts with a version byte and ends with a checksum, so a damaged or foreign code is
// told apart from a level rather than read as a wrong one.
//
//   version 1:  [1] [posts] then per post: [capacity] [hoops] colours two to a byte (high
//               nibble first, bottom hoop first), x and y as little-endian float32;
//               then the CRC-32 of everything before it, little-endian.
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/result.h"
#include "formats/nrbf/level_record.h"

namespace rp::link {

inline constexpr int kLinkVersion = 1;
// Far above any level of the game (14 posts of 16 slots is under 350 characters), and small
// enough that a code is never a burden to read.
inline constexpr size_t kMaxCodeChars = 1024;
inline constexpr int kMaxLinkPosts = 64;
inline constexpr int kMaxLinkCapacity = 16;

// The code of a level; an error when the record cannot be put in one (a colour outside the
// twelve, a hoop above an empty slot, more posts or slots than a code holds).
Result<std::string> EncodeLevel(const nrbf::Level& level);
// The level of a code, or why the code is not one ("damaged", "too long", "version 7 is not
// known", ...).
Result<nrbf::Level> DecodeLevel(std::string_view code);

// The address parameter a link carries its code in: "https://host/ringpeg/?play=CODE".
inline constexpr const char* kLinkParameter = "play";
// The code a player was handed: the value of "play=" in a link's query or fragment, or the text
// itself when it has no "play=" (a code alone). Never longer than the text it comes from.
std::string_view CodeOfLink(std::string_view text);

}  // namespace rp::link
