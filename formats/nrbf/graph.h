#pragma once
// The object graph held by one binary object stream: classes, arrays and strings by object id.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// A member's declared type, as far as the stream states it.
struct MemberType {
  BinaryType binaryType = BinaryType::Object;
  PrimitiveType primitive = PrimitiveType::Null;  // for Primitive and PrimitiveArray
  std::string className;                          // for SystemClass and Class
  int32_t libraryId = 0;                          // for Class
};

struct Value {
  enum class Kind : uint8_t { Null, Primitive, Reference };
  Kind kind = Kind::Null;
  PrimitiveType primitive = PrimitiveType::Null;
  // Integers of every width (UInt64 as its bit pattern), booleans and chars' code units.
  int64_t integer = 0;
  // Single and Double.
  double real = 0;
  // Char, Decimal and String primitives keep their text.
  std::string text;
  // The referenced object id.
  int32_t id = 0;
  // Arrays keep a run of nulls as one value; 1 elsewhere.
  uint32_t nullCount = 1;
};

struct ClassInfo {
  std::string name;
  int32_t libraryId = 0;  // 0 for system classes, which have no library record
  std::vector<std::string> memberNames;
  // Empty when the record gave no member types.
  std::vector<MemberType> memberTypes;
};

struct Object {
  enum class Kind : uint8_t { Class, Array, String };
  Kind kind = Kind::Class;
  int32_t id = 0;
  // Class: index into Graph::classes; values are the members in declaration order.
  size_t classIndex = 0;
  // Array: elements in row-major order with null runs folded; lengths per dimension.
  std::vector<int32_t> lengths;
  MemberType elementType;
  bool jagged = false;
  std::vector<Value> values;
  // String.
  std::string text;
};

// "Game.Levels.Data" and "Outer+Data" both name the class "Data"; generic arguments stay, and
// the dots inside them do not count.
inline std::string_view ShortName(std::string_view name) {
  size_t cut = name.substr(0, name.find('[')).find_last_of(".+");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

struct Graph {
  int32_t rootId = 0;
  std::vector<Object> objects;
  // A deque, so metadata stays put while inline members add classes.
  std::deque<ClassInfo> classes;
  std::unordered_map<int32_t, std::string> libraries;
  std::unordered_map<int32_t, size_t> byId;

  const Object* Find(int32_t id) const {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : &objects[it->second];
  }
  const ClassInfo& ClassOf(const Object& object) const { return classes[object.classIndex]; }
};

}  // namespace rp::nrbf
