#pragma once
// The reader's view of the untrusted bytes: a position that never passes their end, and the first
// error met, which every later step keeps. Inline, since each value of a stream passes through it.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "formats/nrbf/graph.h"

namespace rp::nrbf {

class BoundedCursor {
 public:
  explicit BoundedCursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  const std::string& error() const { return error_; }

 protected:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;

  size_t Left() const { return bytes_.size() - pos_; }

  [[gnu::noinline, gnu::cold]] bool Fail(std::string message) {
    if (!failed_) {
      failed_ = true;
      error_ = std::move(message);
    }
    return false;
  }

  // Builds the message out of line, so the hot paths carry no string code.
  template <class... Parts>
  [[gnu::noinline, gnu::cold]] bool Failf(const Parts&... parts) {
    std::string message;
    (Append(message, parts), ...);
    return Fail(std::move(message));
  }

  bool Need(size_t n, const char* what) {
    if (n <= Left()) [[likely]] return true;
    return Truncated(n, what);
  }

  bool U8(uint8_t& out, const char* what) {
    if (!Need(1, what)) return false;
    out = bytes_[pos_++];
    return true;
  }

  template <class T>
  bool Fixed(T& out, const char* what) {
    if (!Need(sizeof(T), what)) return false;
    std::memcpy(&out, bytes_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }

  bool I32(int32_t& out, const char* what) { return Fixed(out, what); }

  bool Count(int32_t& out, const char* what) {
    size_t at = pos_;
    if (!I32(out, what)) return false;
    if (out < 0) return Failf(what, " at offset ", at, " is negative (", out, ")");
    return true;
  }

  bool String(std::string& out, const char* what) {
    std::string_view text;
    if (!StringView(text, what)) return false;
    out.assign(text);
    return true;
  }

  // A length-prefixed string; the text stays in the stream's bytes.
  [[gnu::always_inline]] bool StringView(std::string_view& out, const char* what) {
    size_t at = pos_;
    uint32_t length = 0;
    for (int shift = 0;; shift += 7) {
      uint8_t b = 0;
      if (!U8(b, what)) return false;
      if (shift == 28 && (b & 0xF8) != 0)
        return Failf(what, " at offset ", at, " has a malformed length prefix");
      length |= uint32_t(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    if (length > Left())
      return Failf(what, " at offset ", at, " is ", length, " bytes long, ", Left(), " left");
    out = {reinterpret_cast<const char*>(bytes_.data() + pos_), length};
    pos_ += length;
    return true;
  }

 private:
  std::string error_;
  bool failed_ = false;

  static void Append(std::string& m, const char* part) { m += part; }
  static void Append(std::string& m, const std::string& part) { m += part; }
  template <class Number>
  static void Append(std::string& m, Number n) { m += std::to_string(n); }

  [[gnu::noinline, gnu::cold]] bool Truncated(size_t n, const char* what) {
    return Failf("truncated stream: ", what, " at offset ", pos_, " needs ", n, " bytes, ", Left(), " left");
  }
};

// Bytes of a primitive of fixed size; 0 for those of variable size (Char, Decimal, String) and Null.
inline size_t FixedSize(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Boolean: case PrimitiveType::Byte: case PrimitiveType::SByte: return 1;
    case PrimitiveType::Int16: case PrimitiveType::UInt16: return 2;
    case PrimitiveType::Int32: case PrimitiveType::UInt32: case PrimitiveType::Single: return 4;
    case PrimitiveType::Int64: case PrimitiveType::UInt64: case PrimitiveType::Double:
    case PrimitiveType::TimeSpan: case PrimitiveType::DateTime: return 8;
    default: return 0;
  }
}

// The fewest bytes a primitive of the type takes in the stream.
inline size_t MinSize(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Boolean: case PrimitiveType::Byte: case PrimitiveType::SByte:
    case PrimitiveType::Char: case PrimitiveType::Decimal: case PrimitiveType::String:
      return 1;
    case PrimitiveType::Int16: case PrimitiveType::UInt16: return 2;
    case PrimitiveType::Int32: case PrimitiveType::UInt32: case PrimitiveType::Single: return 4;
    default: return 8;
  }
}

// A primitive of fixed size whose bytes are known to be there; gives its size.
inline size_t Decode(PrimitiveType type, const uint8_t* p, Value& v) {
  v.kind = Value::Kind::Primitive;
  v.primitive = type;
  auto load = [p]<class T>(T) {
    T x;
    std::memcpy(&x, p, sizeof x);
    return x;
  };
  switch (type) {
    case PrimitiveType::Boolean: v.integer = *p != 0; return 1;
    case PrimitiveType::Byte: v.integer = *p; return 1;
    case PrimitiveType::SByte: v.integer = int8_t(*p); return 1;
    case PrimitiveType::Int16: v.integer = load(int16_t{}); return 2;
    case PrimitiveType::UInt16: v.integer = load(uint16_t{}); return 2;
    case PrimitiveType::Int32: v.integer = load(int32_t{}); return 4;
    case PrimitiveType::UInt32: v.integer = load(uint32_t{}); return 4;
    case PrimitiveType::Single: v.real = load(float{}); return 4;
    case PrimitiveType::Double: v.real = load(double{}); return 8;
    default: v.integer = load(int64_t{}); return 8;  // Int64, UInt64 (its bit pattern), TimeSpan, DateTime
  }
}

}  // namespace rp::nrbf
