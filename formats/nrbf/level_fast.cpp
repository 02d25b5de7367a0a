#include "formats/nrbf/level_fast.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "formats/nrbf/graph.h"

namespace rp::nrbf {

namespace {

constexpr uint8_t kHeader = 0, kClassWithId = 1, kClassWithMembers = 3, kClassWithMembersAndTypes = 5,
                  kBinaryArray = 7, kMemberReference = 9, kMessageEnd = 11, kLibrary = 12;
constexpr uint8_t kPrimitive = 0, kClass = 4, kInt32 = 8, kSingle = 11;
constexpr uint8_t kSingleShape = 0, kJaggedShape = 1;

// Reads forward through the bytes; every step is false where the stream leaves the expected shape.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  size_t Left() const { return size_t(end_ - p_); }
  bool At(uint8_t b) const { return p_ != end_ && *p_ == b; }

  bool Byte(uint8_t expected) {
    if (p_ == end_ || *p_ != expected) return false;
    ++p_;
    return true;
  }
  bool I32(int32_t& out) { return Fixed(out); }
  bool F32(float& out) { return Fixed(out); }
  bool Count(int32_t& out) { return Fixed(out) && out >= 0; }

  // Length prefixes decode as the general reader decodes them, overlong forms included.
  bool String(std::string_view& out) {
    uint32_t length = 0;
    for (int shift = 0;; shift += 7) {
      if (p_ == end_) return false;
      uint8_t b = *p_++;
      if (shift == 28 && (b & 0xF8) != 0) return false;
      length |= uint32_t(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    if (length > Left()) return false;
    out = {reinterpret_cast<const char*>(p_), length};
    p_ += length;
    return true;
  }
  bool Text(std::string_view expected) {
    std::string_view text;
    return String(text) && text == expected;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;

  template <class T>
  bool Fixed(T& out) {
    if (Left() < sizeof(T)) return false;
    std::memcpy(&out, p_, sizeof(T));
    p_ += sizeof(T);
    return true;
  }
};

class FastReader {
 public:
  explicit FastReader(std::span<const uint8_t> bytes) : c_(bytes), size_(bytes.size()) {}

  bool Run(Level& level) {
    int32_t rootId = 0, headerId = 0, major = 0, minor = 0;
    if (!c_.Byte(kHeader) || !c_.I32(rootId) || !c_.I32(headerId) || !c_.I32(major) || !c_.I32(minor) ||
        major != 1 || minor != 0)
      return false;
    std::string_view name;
    // One library for the level's types, or two when they are bound to another library's name
    // (the member types still name the library that defines them).
    while (c_.At(kLibrary)) {
      int32_t id = 0;
      if (libraryCount_ == libraries_.size() || !c_.Byte(kLibrary) || !c_.I32(id) || Known(id) || !c_.String(name))
        return false;
      libraries_[libraryCount_++] = id;
    }
    int32_t dataId = 0;
    bool typed = false;
    if (!ClassRecord(typed) || !c_.I32(dataId) || dataId != rootId || !NextId(dataId) || !c_.String(name) ||
        ShortName(name) != "Data")
      return false;
    int32_t members = 0, libraryId = 0;
    if (!c_.I32(members) || members != 2 || !c_.Text("vialContents") || !c_.Text("vialPositions")) return false;
    // The members' declared classes play no part in the mapping.
    if (typed) {
      if (!c_.Byte(kClass) || !c_.Byte(kClass)) return false;
      for (int k = 0; k < 2; ++k)
        if (!c_.String(name) || !c_.I32(libraryId)) return false;
    }
    if (!c_.I32(libraryId) || !Known(libraryId)) return false;
    int32_t contentsId = 0, positionsId = 0;
    if (!c_.Byte(kMemberReference) || !c_.I32(contentsId) || !c_.Byte(kMemberReference) || !c_.I32(positionsId))
      return false;

    int32_t posts = 0;
    if (!ArrayHeader(contentsId, kJaggedShape, posts) || !References(posts, vialIds_)) return false;
    int32_t points = 0;
    if (!ArrayHeader(positionsId, kSingleShape, points) || points != posts || !References(points, pointIds_))
      return false;

    level.vialContents.resize(size_t(posts));
    // Shared sub-arrays could multiply a small stream into a huge level; a real one spends at
    // least a byte per slot, and the general reader refuses one that does not.
    size_t slotBudget = size_;
    for (size_t i = 0; i < size_t(posts); ++i) {
      // Vials with equal contents may be one array, written at its first reference.
      const int32_t* first = std::find(vialIds_.data(), vialIds_.data() + i, vialIds_[i]);
      if (first != vialIds_.data() + i) {
        level.vialContents[i] = level.vialContents[size_t(first - vialIds_.data())];
      } else if (!Vial(vialIds_[i], level.vialContents[i])) {
        return false;
      }
      if (level.vialContents[i].size() > slotBudget) return false;
      slotBudget -= level.vialContents[i].size();
    }
    level.vialPositions.resize(size_t(points));
    for (size_t i = 0; i < size_t(points); ++i)
      if (!Point(pointIds_[i], i == 0, level.vialPositions[i])) return false;
    // What follows the end record is never read, by either reader.
    return c_.Byte(kMessageEnd);
  }

 private:
  Cursor c_;
  size_t size_;
  std::array<int32_t, 4> libraries_{};
  size_t libraryCount_ = 0;
  // Ids are unique without a lookup when, as the serializer hands them out, objects come in
  // rising positive ids and boxed values in falling negative ones.
  int32_t lastId_ = 0;
  int32_t lastBoxId_ = 0;
  int32_t colourMetadata_ = 0;
  int32_t pointMetadata_ = 0;
  std::vector<int32_t> vialIds_, pointIds_;

  bool Known(int32_t library) const {
    return std::find(libraries_.begin(), libraries_.begin() + std::ptrdiff_t(libraryCount_), library) !=
           libraries_.begin() + std::ptrdiff_t(libraryCount_);
  }

  // A class record with member types, or without them, as the serializer writes when asked to
  // leave out what the reader can know.
  bool ClassRecord(bool& typed) {
    typed = c_.Byte(kClassWithMembersAndTypes);
    return typed || c_.Byte(kClassWithMembers);
  }

  bool NextId(int32_t id) {
    if (id <= lastId_) return false;
    lastId_ = id;
    return true;
  }
  bool NextBoxId(int32_t id) {
    if (id >= lastBoxId_) return false;
    lastBoxId_ = id;
    return true;
  }

  bool ArrayHeader(int32_t expectedId, uint8_t shape, int32_t& length) {
    int32_t id = 0, rank = 0, libraryId = 0;
    std::string_view elementClass;
    return c_.Byte(kBinaryArray) && c_.I32(id) && id == expectedId && NextId(id) && c_.Byte(shape) &&
           c_.I32(rank) && rank == 1 && c_.Count(length) && c_.Byte(kClass) && c_.String(elementClass) &&
           c_.I32(libraryId);
  }

  bool References(int32_t count, std::vector<int32_t>& ids) {
    // Five bytes per reference: a count the stream cannot hold is refused before any allocation.
    if (size_t(count) > c_.Left() / 5) return false;
    ids.resize(size_t(count));
    for (int32_t& id : ids)
      if (!c_.Byte(kMemberReference) || !c_.I32(id)) return false;
    return true;
  }

  // A boxed colour: the first carries the class, the others reuse it by id.
  bool Colour(int32_t& out) {
    int32_t id = 0;
    if (colourMetadata_ == 0) {
      std::string_view name;
      int32_t members = 0, libraryId = 0;
      bool typed = false;
      if (!ClassRecord(typed) || !c_.I32(id) || !NextBoxId(id) || !c_.String(name) ||
          ShortName(name) != "BallColor" || !c_.I32(members) || members != 1 || !c_.Text("value__") ||
          (typed && (!c_.Byte(kPrimitive) || !c_.Byte(kInt32))) || !c_.I32(libraryId) || !Known(libraryId))
        return false;
      colourMetadata_ = id;
    } else {
      int32_t metadata = 0;
      if (!c_.Byte(kClassWithId) || !c_.I32(id) || !NextBoxId(id) || !c_.I32(metadata) || metadata != colourMetadata_)
        return false;
    }
    return c_.I32(out) && out >= kNullColor && out < kColorCount;
  }

  // Every slot takes well over a byte here, so no stream can exceed the general reader's slot budget.
  bool Vial(int32_t id, std::vector<int32_t>& vial) {
    int32_t slots = 0;
    if (!ArrayHeader(id, kSingleShape, slots) || size_t(slots) > c_.Left() / 9) return false;
    vial.resize(size_t(slots));
    for (int32_t& colour : vial)
      if (!Colour(colour)) return false;
    return true;
  }

  bool Point(int32_t id, bool first, std::array<float, 2>& out) {
    if (first) {
      std::string_view name;
      int32_t members = 0, libraryId = 0;
      int32_t stated = 0;
      bool typed = false;
      if (!ClassRecord(typed) || !c_.I32(stated) || stated != id || !NextId(id) || !c_.String(name) ||
          ShortName(name) != "V2" || !c_.I32(members) || members != 2 || !c_.Text("x") || !c_.Text("y") ||
          (typed && (!c_.Byte(kPrimitive) || !c_.Byte(kPrimitive) || !c_.Byte(kSingle) || !c_.Byte(kSingle))) ||
          !c_.I32(libraryId) || !Known(libraryId))
        return false;
      pointMetadata_ = id;
    } else {
      int32_t stated = 0, metadata = 0;
      if (!c_.Byte(kClassWithId) || !c_.I32(stated) || stated != id || !NextId(id) || !c_.I32(metadata) ||
          metadata != pointMetadata_)
        return false;
    }
    return c_.F32(out[0]) && c_.F32(out[1]) && std::isfinite(out[0]) && std::isfinite(out[1]);
  }
};

}  // namespace

bool ReadLevelFast(std::span<const uint8_t> bytes, Level& level) {
  try {
    return FastReader(bytes).Run(level);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace rp::nrbf
