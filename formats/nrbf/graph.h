#pragma once
// The object graph held by one binary object stream: classes, arrays and strings by object id.
#include <cstdint>
#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/nrbf/tables.h"

namespace rp::nrbf {

// Numbering as the format gives it; 4 is unused there.
enum class PrimitiveType : uint8_t {
  Boolean = 1, Byte = 2, Char = 3, Decimal = 5, Double = 6, Int16 = 7, Int32 = 8, Int64 = 9,
  SByte = 10, Single = 11, TimeSpan = 12, DateTime = 13, UInt16 = 14, UInt32 = 15, UInt64 = 16,
  Null = 17, String = 18,
};

const char* PrimitiveTypeName(PrimitiveType type);

enum class BinaryType : uint8_t {
  Primitive = 0, String = 1, Object = 2, SystemClass = 3, Class = 4, ObjectArray = 5,
  StringArray = 6, PrimitiveArray = 7,
};

inline constexpr uint32_t kNoText = UINT32_MAX;

// A member's declared type, as far as the stream states it.
struct MemberType {
  BinaryType binaryType = BinaryType::Object;
  PrimitiveType primitive = PrimitiveType::Null;  // for Primitive and PrimitiveArray
  uint32_t className = kNoText;                   // for SystemClass and Class: in Graph::typeNames
  int32_t libraryId = 0;                          // for Class
};

// 16 bytes: which of the overlapping fields holds the value follows from kind and primitive.
struct Value {
  enum class Kind : uint8_t { Null, Primitive, Reference };
  Kind kind = Kind::Null;
  PrimitiveType primitive = PrimitiveType::Null;
  union {
    // Null in an array: the run of nulls it stands for (1 elsewhere).
    uint32_t nullCount = 1;
    // Reference: the object id.
    int32_t id;
    // Char, Decimal and String primitives: their text in Graph::texts.
    uint32_t text;
  };
  union {
    // Integers of every width (UInt64 as its bit pattern), booleans.
    int64_t integer = 0;
    // Single and Double.
    double real;
  };
};

struct ClassInfo {
  std::string name;
  int32_t libraryId = 0;  // 0 for system classes, which have no library record
  std::vector<std::string> memberNames;
  // Empty when the record gave no member types and none were known.
  std::vector<MemberType> memberTypes;
};

struct ArrayInfo {
  // Lengths per dimension, in Graph::lengths.
  uint32_t firstLength = 0;
  uint32_t rank = 1;
  bool jagged = false;
  MemberType elementType;
};

// Objects keep indices into the graph's shared pools, so reading allocates per stream, not per object.
struct Object {
  enum class Kind : uint8_t { Class, Array, String };
  Kind kind = Kind::Class;
  int32_t id = 0;
  // Class: index into Graph::classes. Array: index into Graph::arrays.
  uint32_t info = 0;
  // Class members in declaration order, or array elements in row-major order with null runs
  // folded: a range of Graph::values.
  uint32_t firstValue = 0;
  uint32_t valueCount = 0;
  // String: index into Graph::texts.
  uint32_t text = kNoText;
};

// "Game.Levels.Data" and "Outer+Data" both name the class "Data"; generic arguments stay, and
// the dots inside them do not count.
inline std::string_view ShortName(std::string_view name) {
  size_t end = std::min(name.find('['), name.size());
  for (size_t i = end; i > 0; --i)
    if (name[i - 1] == '.' || name[i - 1] == '+') return name.substr(i);
  return name;
}

struct Graph {
  int32_t rootId = 0;
  std::vector<Object> objects;
  std::vector<ClassInfo> classes;
  std::vector<ArrayInfo> arrays;
  std::vector<Value> values;
  std::vector<int32_t> lengths;
  std::vector<std::string> texts;
  NameTable typeNames;
  LibraryTable libraries;
  IdIndex byId;

  // Empties the graph and keeps its memory for the next read.
  void Clear() {
    rootId = 0;
    objects.clear();
    classes.clear();
    arrays.clear();
    values.clear();
    lengths.clear();
    texts.clear();
    typeNames.Clear();
    libraries.Clear();
    byId.Clear();
  }

  const Object* Find(int32_t id) const {
    uint32_t i = byId.Find(id);
    return i == IdIndex::kNone ? nullptr : &objects[i];
  }
  const ClassInfo& ClassOf(const Object& o) const { return classes[o.info]; }
  const ArrayInfo& ArrayOf(const Object& o) const { return arrays[o.info]; }
  std::span<const int32_t> LengthsOf(const Object& o) const {
    const ArrayInfo& a = arrays[o.info];
    return {lengths.data() + a.firstLength, a.rank};
  }
  std::span<const Value> ValuesOf(const Object& o) const { return {values.data() + o.firstValue, o.valueCount}; }
  const std::string& Text(uint32_t index) const {
    static const std::string kEmpty;
    return index < texts.size() ? texts[index] : kEmpty;
  }
};

}  // namespace rp::nrbf
