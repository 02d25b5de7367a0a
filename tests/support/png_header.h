#pragma once
// A PNG file that is only its signature and header: it claims any size and holds no pixels, so a
// reader that decodes it fails, and one that checks the size first refuses it for its size.
#include <cstdint>
#include <string>
#include <vector>

namespace rp::testing {

inline uint32_t PngCrc(const uint8_t* data, size_t n) {
  uint32_t c = 0xffffffffu;
  for (size_t i = 0; i < n; ++i) {
    c ^= data[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return c ^ 0xffffffffu;
}

inline std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto put32 = [&png](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) png.push_back(uint8_t(v >> s));
  };
  auto chunk = [&](const char* type, const std::vector<uint8_t>& body) {
    put32(uint32_t(body.size()));
    size_t from = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    put32(PngCrc(png.data() + from, png.size() - from));
  };
  std::vector<uint8_t> header;
  for (uint32_t v : {width, height})
    for (int s = 24; s >= 0; s -= 8) header.push_back(uint8_t(v >> s));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
  chunk("IHDR", header);
  chunk("IEND", {});
  return png;
}

}  // namespace rp::testing
