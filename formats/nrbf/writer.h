#pragma once
// Little-endian building blocks of a binary object stream.
#include <cstdint>
#include <string_view>
#include <vector>

namespace rp::nrbf {

class ByteWriter {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void I32(int32_t v);
  void F32(float v);
  // A length-prefixed UTF-8 string, its length in 7-bit groups.
  void String(std::string_view text);

  std::vector<uint8_t> Take() { return std::move(bytes_); }
  size_t Size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace rp::nrbf
