/*
 * Turns a level record into a short URL-friendly text and back, and picks that text out of a
 * pasted link. Encoding checks each post while writing it to a byte buffer, appends a CRC-32 of
 * the buffer and spells the whole in base64url. Decoding runs the same steps backwards: text
 * length, alphabet, checksum and version are checked before any post is read. Both directions
 * share the byte layout, so a change to one needs the same change in the other.
 */
#include "formats/link/level_link.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace rp::link {

namespace {

// A character's position is its 6-bit value, so reordering would change the meaning of existing
// codes.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Bit by bit, without a table: 0u - (crc & 1u) is all ones when the low bit is set and zero
// otherwise, so the polynomial is applied without a branch.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Bits already written stay in acc and fall off its top, which is harmless as at most 13 are
// pending. The byte 0xFF gives 63, then its last two bits padded to 48: "_w".
std::string ToBase64Url(const std::vector<uint8_t>& bytes) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (uint8_t b : bytes) {
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(acc >> bits) & 63]);
    }
  }
  if (bits > 0) out.push_back(kAlphabet[(acc << (6 - bits)) & 63]);
  return out;
}

// False on a character outside the alphabet, or a length no byte string has.
bool FromBase64Url(std::string_view text, std::vector<uint8_t>& out) {
  // A single leftover character carries 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return false;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    // strchr also finds the terminator, so a zero character would otherwise pass with the value
    // 64.
    const char* at = c ? std::strchr(kAlphabet, c) : nullptr;
    if (!at) return false;
    acc = (acc << 6) | uint32_t(at - kAlphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(uint8_t(acc >> bits));
    }
  }
  // The bits left over must be zero, so each level has one code.
  return (acc & ((1u << bits) - 1)) == 0;
}

// Low byte first whatever the host's byte order; the exact bits survive the round trip.
void PutFloat(std::vector<uint8_t>& out, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  for (int k = 0; k < 4; ++k) out.push_back(uint8_t(u >> (8 * k)));
}

float GetFloat(const uint8_t* p) {
  uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}

}  // namespace

Result<std::string> EncodeLevel(const nrbf::Level& level) {
  size_t posts = level.vialContents.size();
  if (posts == 0 || posts > size_t(kMaxLinkPosts)) return Error{"a link holds 1 to " + std::to_string(kMaxLinkPosts) + " posts"};
  if (level.vialPositions.size() != posts) return Error{"the level has " + std::to_string(level.vialPositions.size()) + " positions for " + std::to_string(posts) + " posts"};
  std::vector<uint8_t> out = {uint8_t(kLinkVersion), uint8_t(posts)};
  for (size_t i = 0; i < posts; ++i) {
    const auto& post = level.vialContents[i];
    if (post.empty() || post.size() > size_t(kMaxLinkCapacity))
      return Error{"post " + std::to_string(i + 1) + " has room for " + std::to_string(post.size()) + " hoops"};
    // Slot 0 is the top of a post, so its empty slots lead.
    size_t empty = 0;
    while (empty < post.size() && post[empty] == nrbf::kNullColor) ++empty;
    std::vector<uint8_t> hoops;  // bottom first
    // The test comes before the decrement, so k runs from the last slot to the topmost hoop
    // without wrapping, and not at all for an empty post.
    for (size_t k = post.size(); k-- > empty;) {
      if (post[k] < 0 || post[k] >= nrbf::kColorCount)
        return Error{"post " + std::to_string(i + 1) + " has a hoop of colour " + std::to_string(post[k])};
      hoops.push_back(uint8_t(post[k]));
    }
    out.push_back(uint8_t(post.size()));
    out.push_back(uint8_t(hoops.size()));
    // Colours 3, 5, 7 become 0x35 0x70; an odd count leaves the last low nibble zero.
    for (size_t k = 0; k < hoops.size(); k += 2) out.push_back(uint8_t(hoops[k] << 4 | (k + 1 < hoops.size() ? hoops[k + 1] : 0)));
    if (!std::isfinite(level.vialPositions[i][0]) || !std::isfinite(level.vialPositions[i][1]))
      return Error{"post " + std::to_string(i + 1) + " has no finite position"};
    PutFloat(out, level.vialPositions[i][0]);
    PutFloat(out, level.vialPositions[i][1]);
  }
  uint32_t crc = Crc32(out.data(), out.size());
  for (int k = 0; k < 4; ++k) out.push_back(uint8_t(crc >> (8 * k)));
  return ToBase64Url(out);
}

Result<nrbf::Level> DecodeLevel(std::string_view code) {
  if (code.size() > kMaxCodeChars) return Error{"the level code is too long (" + std::to_string(code.size()) + " characters, at most " + std::to_string(kMaxCodeChars) + ")"};
  std::vector<uint8_t> bytes;
  if (!FromBase64Url(code, bytes)) return Error{"the level code is damaged: it is not base64url"};
  // Version, post count and four checksum bytes; this also keeps the subtraction below from
  // wrapping.
  if (bytes.size() < 6) return Error{"the level code is damaged: it is too short"};
  size_t body = bytes.size() - 4;
  uint32_t crc = uint32_t(bytes[body]) | uint32_t(bytes[body + 1]) << 8 | uint32_t(bytes[body + 2]) << 16 | uint32_t(bytes[body + 3]) << 24;
  if (crc != Crc32(bytes.data(), body)) return Error{"the level code is damaged: its checksum does not match"};
  if (bytes[0] != kLinkVersion) return Error{"the level code is of version " + std::to_string(bytes[0]) + ", which this game does not know"};
  int posts = bytes[1];
  if (posts < 1 || posts > kMaxLinkPosts) return Error{"the level code has " + std::to_string(posts) + " posts"};
  nrbf::Level level;
  size_t at = 2;
  auto damaged = [] { return Error{"the level code is damaged: it ends inside a post"}; };
  for (int i = 0; i < posts; ++i) {
    if (at + 2 > body) return damaged();
    int capacity = bytes[at], count = bytes[at + 1];
    at += 2;
    // Count must not exceed capacity, or the slot index below would go negative.
    if (capacity < 1 || capacity > kMaxLinkCapacity || count > capacity)
      return Error{"the level code's post " + std::to_string(i + 1) + " has " + std::to_string(count) + " hoops in room for " + std::to_string(capacity)};
    size_t packed = size_t(count + 1) / 2;
    // The 8 bytes are the two coordinates.
    if (at + packed + 8 > body) return damaged();
    std::vector<int32_t> post(size_t(capacity), nrbf::kNullColor);
    for (int k = 0; k < count; ++k) {
      uint8_t b = bytes[at + size_t(k / 2)];
      int colour = k % 2 == 0 ? b >> 4 : b & 15;
      if (colour >= nrbf::kColorCount) return Error{"the level code has a hoop of colour " + std::to_string(colour)};
      // With capacity 4 and two hoops, slots 3 and 2 are filled; 0 and 1 stay empty.
      post[size_t(capacity - 1 - k)] = colour;
    }
    if (count % 2 == 1 && (bytes[at + packed - 1] & 15) != 0) return Error{"the level code is damaged: stray bits in post " + std::to_string(i + 1)};
    at += packed;
    std::array<float, 2> pos = {GetFloat(&bytes[at]), GetFloat(&bytes[at + 4])};
    at += 8;
    if (!std::isfinite(pos[0]) || !std::isfinite(pos[1])) return Error{"the level code's post " + std::to_string(i + 1) + " has no finite position"};
    level.vialContents.push_back(std::move(post));
    level.vialPositions.push_back(pos);
  }
  if (at != body) return Error{"the level code is damaged: it has bytes after its last post"};
  return level;
}

// The result is a view into the given text, which must outlive it.
std::string_view CodeOfLink(std::string_view text) {
  const std::string key = std::string(kLinkParameter) + "=";
  // Only a parameter of the query or the fragment counts: "play=" inside another one's value
  // ("?x=play=...") is not it.
  for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
    // At position 0 a bare "play=CODE" counts too.
    if (at == 0 || text[at - 1] == '?' || text[at - 1] == '&' || text[at - 1] == '#') {
      std::string_view code = text.substr(at + key.size());
      return code.substr(0, code.find_first_of("&#"));
    }
  }
  return text;
}

}  // namespace rp::link
