/*
 * Appends values to one growing buffer, lowest byte first whatever the host's byte order.
 */
#include "formats/nrbf/writer.h"

#include <cstring>

namespace rp::nrbf {

void ByteWriter::I32(int32_t v) {
  uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(u >> (8 * i)));
}

void ByteWriter::F32(float v) {
  uint32_t u = 0;
  std::memcpy(&u, &v, 4);
  I32(int32_t(u));
}

// A length of 300 becomes 0xAC 0x02; an empty text still writes one zero byte.
void ByteWriter::String(std::string_view text) {
  size_t n = text.size();
  do {
    uint8_t b = uint8_t(n & 0x7F);
    n >>= 7;
    if (n) b |= 0x80;
    bytes_.push_back(b);
  } while (n);
  bytes_.insert(bytes_.end(), text.begin(), text.end());
}

}  // namespace rp::nrbf
