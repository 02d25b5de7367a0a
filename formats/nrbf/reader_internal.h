#pragma once
// The graph reader's insides, shared by its three files: reader.cpp (the stream's frame: header,
// the check of references, the entry points), class_plans.cpp (class records with their metadata
// and member types, the plan of how a class's members are read, and the runs of objects of one
// class read in one loop) and records.cpp (the top level, the records that stand for values, and
// arrays). The bounded cursor under all of them is bounded_cursor.h. Not for use outside
// formats/nrbf.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/nrbf/bounded_cursor.h"
#include "formats/nrbf/graph.h"
#include "formats/nrbf/reader.h"

namespace rp::nrbf::internal {

enum Record : uint8_t {
  kHeader = 0, kClassWithId = 1, kSystemClassWithMembers = 2, kClassWithMembers = 3,
  kSystemClassWithMembersAndTypes = 4, kClassWithMembersAndTypes = 5, kObjectString = 6,
  kBinaryArray = 7, kMemberPrimitiveTyped = 8, kMemberReference = 9, kObjectNull = 10,
  kMessageEnd = 11, kLibrary = 12, kObjectNullMultiple256 = 13, kObjectNullMultiple = 14,
  kArraySinglePrimitive = 15, kArraySingleObject = 16, kArraySingleString = 17,
  kMethodCall = 21, kMethodReturn = 22,
};

// Inline objects nest on the native stack; streams from a real serializer stay far below this.
constexpr int kMaxDepth = 64;
constexpr int32_t kMaxRank = 32;

// Where a record was found decides which records may stand there.
enum class Slot { TopLevel, Member, Element };

class Reader : public BoundedCursor {
 public:
  Reader(std::span<const uint8_t> bytes, std::span<const KnownMember> known, Graph& graph, ReadBuffers& buffers)
      : BoundedCursor(bytes), known_(known), graph_(graph), references_(buffers.references), scratch_(buffers.scratch),
        spareClasses_(buffers.spareClasses), plans_(buffers.plans), codes_(buffers.memberCodes) {}

  bool Run(std::string& error);

 private:
  std::span<const KnownMember> known_;
  Graph& graph_;
  std::vector<std::pair<int32_t, size_t>>& references_;  // id, offset of the reference
  std::vector<Value>& scratch_;
  std::vector<ClassInfo>& spareClasses_;
  std::vector<ReadBuffers::ClassPlan>& plans_;
  std::vector<uint8_t>& codes_;
  // The class metadata last reused by id: records of one class mostly follow one another.
  int32_t lastMetadataId_ = 0;
  uint32_t lastMetadataInfo_ = UINT32_MAX;

  // reader.cpp: the stream's frame.
  bool ReadHeader();
  bool CheckReferences();

  // A primitive value; those of fixed size are read here, in the caller's loop.
  bool Primitive(PrimitiveType type, Value& v) {
    if (size_t size = FixedSize(type)) {
      if (!Need(size, PrimitiveTypeName(type))) return false;
      pos_ += Decode(type, bytes_.data() + pos_, v);
      return true;
    }
    return PrimitiveOfVariableSize(type, v);
  }

  // The type bytes of class and array records, read by both.
  bool PrimitiveTypeByte(PrimitiveType& out, const char* what, bool allowNullAndString) {
    size_t at = pos_;
    uint8_t raw = 0;
    if (!U8(raw, what)) return false;
    bool known = raw >= 1 && raw <= 18 && raw != 4;
    if (!known || (!allowNullAndString && (raw == 17 || raw == 18)))
      return Failf("invalid primitive type ", raw, " for ", what, " at offset ", at);
    out = PrimitiveType(raw);
    return true;
  }

  bool ReadMemberType(BinaryType type, MemberType& out) {
    out.binaryType = type;
    switch (type) {
      case BinaryType::Primitive: case BinaryType::PrimitiveArray:
        return PrimitiveTypeByte(out.primitive, "member type", false);
      case BinaryType::SystemClass: return TypeName(out.className, "system class name");
      case BinaryType::Class: return TypeName(out.className, "class name") && I32(out.libraryId, "class library id");
      default: return true;
    }
  }

  bool TypeName(uint32_t& out, const char* what) {
    std::string_view name;
    if (!StringView(name, what)) return false;
    out = graph_.typeNames.Intern(name);
    return true;
  }

  bool BinaryTypeByte(BinaryType& out) {
    size_t at = pos_;
    uint8_t raw = 0;
    if (!U8(raw, "binary type")) return false;
    if (raw > 7) return Failf("invalid binary type ", raw, " at offset ", at);
    out = BinaryType(raw);
    return true;
  }

  // Adds an object and gives its index. Fields are then set in place: a finished local copied
  // in would be read back wider than it was written, which stalls the store buffer.
  bool Register(int32_t id, Object::Kind kind, size_t at, size_t& index) {
    index = graph_.objects.size();
    if (!graph_.byId.Insert(id, uint32_t(index))) return Failf("duplicate object id ", id, " at offset ", at);
    Object& object = graph_.objects.emplace_back();
    object.id = id;
    object.kind = kind;
    return true;
  }

  static Value ReferenceTo(int32_t id) {
    Value v;
    v.kind = Value::Kind::Reference;
    v.id = id;
    return v;
  }

  // class_plans.cpp: class records, their metadata and types, the plan of how their members are
  // read, and the runs of objects of one class read in one loop.
  bool CheckLibrary(int32_t id, size_t at);
  [[gnu::always_inline]] inline bool ReadClassInfo(uint8_t type, size_t at, ClassInfo& info, int32_t& objectId);
  [[gnu::always_inline]] inline void AddPlan(const ClassInfo& info);
  bool Metadata(int32_t metadataId, size_t at, uint32_t& info);
  // The helpers marked always_inline each have one caller, in their own file, and are written
  // apart only to be read apart: inlined, the hot walk compiles as the one function they were.
  [[gnu::always_inline]] inline bool AddFixedObject(int32_t id, uint32_t info, const ReadBuffers::ClassPlan& plan, size_t at);
  bool ReadClass(uint8_t type, size_t at, int depth, int32_t& objectId);
  template <bool kElements>
  size_t ReadRun(size_t elementsLeft, bool& failed);
  template <bool kElements, PrimitiveType kUniform>
  size_t ReadRunOf(size_t elementsLeft, bool& failed);

  // Whether the next record may start a run (ReadRun).
  bool RunAhead() const {
    return pos_ < bytes_.size() && bytes_[pos_] == kClassWithId && lastMetadataInfo_ != UINT32_MAX &&
           plans_[lastMetadataInfo_].fixedBytes != 0;
  }

  // records.cpp: the walk over the records: the top level, records that stand for values,
  // primitives of variable size, and arrays.
  bool ReadTopLevel();
  bool PrimitiveOfVariableSize(PrimitiveType type, Value& v);
  bool ReadValue(Slot slot, int depth, Value& out) {
    uint32_t nulls = 0;
    return ReadValue(slot, depth, out, nulls);
  }
  bool ReadValue(Slot slot, int depth, Value& out, uint32_t& nullRun);
  bool ReadRecord(uint8_t type, size_t at, Slot slot, int depth, Value& out, uint32_t& nullRun);
  [[gnu::always_inline]] inline bool ReadLibrary(size_t at);
  [[gnu::always_inline]] inline bool ReadNullRun(uint8_t type, Value& out, uint32_t& nullRun);
  bool ReadArray(uint8_t type, size_t at, int depth, int32_t& objectId);
  [[gnu::always_inline]] inline bool ReadArrayShape(uint8_t type, size_t at, ArrayInfo& array, int32_t& id, uint64_t& total);
  [[gnu::always_inline]] inline bool ReadPrimitiveElements(size_t at, uint32_t info, int32_t id, uint64_t total);
  [[gnu::always_inline]] inline bool ReadElements(size_t at, uint32_t info, int32_t id, int depth, uint64_t total);
};

}  // namespace rp::nrbf::internal
