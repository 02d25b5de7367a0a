#pragma once
// The object graph held by one binary object stream: classes, arrays and strings by object id.
#include <cstdint>
#include <algorithm>
#include <span>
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

// Object ids as a serializer hands them out are small numbers of either sign, kept in one table
// with positive and negative ids interleaved (0, -1, 1, -2, ...); others go to a map.
class IdIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  void Reserve(size_t dense) { limit_ = 2 * dense; }
  // Forgets every id and keeps the memory.
  void Clear() {
    std::fill(slots_.begin(), slots_.begin() + std::ptrdiff_t(used_), kNone);
    used_ = 0;
    sparse_.clear();
  }
  uint32_t Find(int32_t id) const {
    // The table never grows past the dense range, so an id inside it is never in the map.
    if (uint32_t k = Key(id); k < slots_.size()) return slots_[k];
    return sparse_.empty() ? kNone : FindSparse(id);
  }
  // False when the id is taken.
  bool Insert(int32_t id, uint32_t index) {
    uint32_t k = Key(id);
    if (k >= slots_.size()) [[unlikely]]
      return InsertOutside(id, index);
    if (slots_[k] != kNone) return false;
    slots_[k] = index;
    used_ = std::max(used_, size_t(k) + 1);
    return true;
  }

 private:
  size_t limit_ = 2048;
  std::vector<uint32_t> slots_;
  // One past the highest slot written since the last Clear.
  size_t used_ = 0;
  std::unordered_map<int32_t, uint32_t> sparse_;
  static uint32_t Key(int32_t id) { return (uint32_t(id) << 1) ^ uint32_t(id >> 31); }
  [[gnu::noinline]] uint32_t FindSparse(int32_t id) const {
    auto it = sparse_.find(id);
    return it == sparse_.end() ? kNone : it->second;
  }
  [[gnu::noinline]] bool InsertOutside(int32_t id, uint32_t index) {
    size_t k = Key(id);
    if (k >= limit_) return sparse_.emplace(id, index).second;
    slots_.resize(std::min(std::max({k + 1, slots_.size() * 2, size_t(512)}), limit_), kNone);
    return Insert(id, index);
  }
};

// Library names by id. A stream names one or two; a long list is looked up through a map.
class LibraryTable {
 public:
  size_t size() const { return count_; }
  const std::string* Find(int32_t id) const {
    if (count_ > kLinear) {
      auto it = index_.find(id);
      return it == index_.end() ? nullptr : &names_[it->second];
    }
    for (size_t i = 0; i < count_; ++i)
      if (ids_[i] == id) return &names_[i];
    return nullptr;
  }
  // False when the id is taken.
  bool Add(int32_t id, std::string_view name) {
    if (Find(id)) return false;
    if (count_ == names_.size()) {
      names_.emplace_back();
      ids_.push_back(0);
    }
    ids_[count_] = id;
    names_[count_].assign(name);
    if (count_ == kLinear)
      for (size_t i = 0; i < count_; ++i) index_.emplace(ids_[i], uint32_t(i));
    if (count_ >= kLinear) index_.emplace(id, uint32_t(count_));
    ++count_;
    return true;
  }
  // Forgets every library and keeps the names' memory for the next read.
  void Clear() {
    count_ = 0;
    index_.clear();
  }

 private:
  static constexpr size_t kLinear = 8;
  size_t count_ = 0;
  std::vector<int32_t> ids_;
  std::vector<std::string> names_;
  std::unordered_map<int32_t, uint32_t> index_;
};

// Names a stream repeats, the declared types of members and array elements, each held once.
class NameTable {
 public:
  size_t size() const { return count_; }
  const std::string& operator[](uint32_t index) const { return names_[index]; }
  uint32_t Intern(std::string_view name) {
    // Arrays of one element type mostly follow one another.
    if (last_ < count_ && names_[last_] == name) return last_;
    last_ = Find(name);
    return last_;
  }
  // Forgets every name and keeps their memory for the next read.
  void Clear() {
    count_ = 0;
    index_.clear();
  }

 private:
  uint32_t Find(std::string_view name) {
    if (count_ > kLinear) {
      auto it = index_.find(name);
      if (it != index_.end()) return it->second;
    } else {
      for (size_t i = 0; i < count_; ++i)
        if (names_[i] == name) return uint32_t(i);
    }
    if (count_ == names_.size()) names_.emplace_back();
    names_[count_].assign(name);
    if (count_ == kLinear)
      for (size_t i = 0; i < count_; ++i) index_.emplace(names_[i], uint32_t(i));
    if (count_ >= kLinear) index_.emplace(names_[count_], uint32_t(count_));
    return uint32_t(count_++);
  }

  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  static constexpr size_t kLinear = 8;
  size_t count_ = 0;
  uint32_t last_ = 0;
  std::vector<std::string> names_;
  std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> index_;
};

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
