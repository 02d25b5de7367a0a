// The walk over a stream's records: its top level, the records that stand for a value (strings,
// primitives, references, nulls and the library records before them; class records are
// class_plans.cpp's), and arrays with their elements.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "formats/nrbf/reader_internal.h"

namespace rp::nrbf::internal {

bool Reader::ReadTopLevel() {
  while (true) {
    if (RunAhead()) {
      bool failed = false;
      if (ReadRun<false>(SIZE_MAX, failed) != 0) continue;
      if (failed) return false;
    }
    size_t at = pos_;
    uint8_t type = 0;
    if (!U8(type, "record type")) return Failf("truncated stream: no message end record");
    if (type == kMessageEnd) return true;
    // The records that fill a stream's top level, objects and arrays, go straight to their reader.
    int32_t id = 0;
    if (type == kBinaryArray) {
      if (!ReadArray(type, at, 0, id)) return false;
      continue;
    }
    if (type == kClassWithId || type == kClassWithMembersAndTypes || type == kClassWithMembers) {
      if (!ReadClass(type, at, 0, id)) return false;
      continue;
    }
    Value ignored;
    uint32_t ignoredNulls = 0;
    if (!ReadRecord(type, at, Slot::TopLevel, 0, ignored, ignoredNulls)) return false;
  }
}

bool Reader::PrimitiveOfVariableSize(PrimitiveType type, Value& v) {
  v.kind = Value::Kind::Primitive;
  v.primitive = type;
  const char* what = PrimitiveTypeName(type);
  switch (type) {
    case PrimitiveType::Char: {
      size_t at = pos_;
      uint8_t lead = 0;
      if (!U8(lead, what)) return false;
      size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 9;
      if (extra == 9) return Failf("malformed UTF-8 Char at offset ", at);
      if (!Need(extra, what)) return false;
      v.text = uint32_t(graph_.texts.size());
      graph_.texts.emplace_back(reinterpret_cast<const char*>(bytes_.data() + at), extra + 1);
      pos_ += extra;
      return true;
    }
    case PrimitiveType::Decimal: case PrimitiveType::String: {
      std::string_view text;
      if (!StringView(text, what)) return false;
      v.text = uint32_t(graph_.texts.size());
      graph_.texts.emplace_back(text);
      return true;
    }
    case PrimitiveType::Null: v.kind = Value::Kind::Null; return true;
    default: break;
  }
  return Failf("invalid primitive type");
}

bool Reader::ReadValue(Slot slot, int depth, Value& out, uint32_t& nullRun) {
  size_t at = pos_;
  uint8_t type = 0;
  if (!U8(type, "record type")) return false;
  return ReadRecord(type, at, slot, depth, out, nullRun);
}

bool Reader::ReadLibrary(size_t at) {
  int32_t libraryId = 0;
  std::string_view name;
  if (!I32(libraryId, "library id") || !StringView(name, "library name")) return false;
  if (!graph_.libraries.Add(libraryId, name)) return Failf("duplicate library id ", libraryId, " at offset ", at);
  return true;
}

bool Reader::ReadNullRun(uint8_t type, Value& out, uint32_t& nullRun) {
  uint32_t count = 0;
  if (type == kObjectNullMultiple256) {
    uint8_t small = 0;
    if (!U8(small, "null count")) return false;
    count = small;
  } else {
    int32_t big = 0;
    if (!Count(big, "null count")) return false;
    count = uint32_t(big);
  }
  out.kind = Value::Kind::Null;
  out.nullCount = count;
  nullRun = count;
  return true;
}

bool Reader::ReadRecord(uint8_t type, size_t at, Slot slot, int depth, Value& out, uint32_t& nullRun) {
  if (depth > kMaxDepth) return Failf("objects nested deeper than ", kMaxDepth, " levels at offset ", at);
  nullRun = 0;
  auto misplaced = [&](const char* name) {
    return Failf(name, " record at offset ", at, (slot == Slot::TopLevel ? " outside any object" : slot == Slot::Member ? " in a class member" : " in an array"));
  };
  // A library record only announces a library; the value itself follows it (a loop, not a
  // call, so a long run of library records cannot exhaust the stack).
  while (type == kLibrary) {
    if (!ReadLibrary(at)) return false;
    if (slot == Slot::TopLevel) return true;
    at = pos_;
    if (!U8(type, "record type")) return false;
  }
  int32_t id = 0;
  switch (type) {
    case kClassWithId: case kSystemClassWithMembers: case kClassWithMembers:
    case kSystemClassWithMembersAndTypes: case kClassWithMembersAndTypes:
      if (!ReadClass(type, at, depth, id)) return false;
      break;
    case kObjectString: {
      std::string_view text;
      if (!I32(id, "object id") || !StringView(text, "string value")) return false;
      size_t index = 0;
      if (!Register(id, Object::Kind::String, at, index)) return false;
      graph_.objects[index].text = uint32_t(graph_.texts.size());
      graph_.texts.emplace_back(text);
      break;
    }
    case kBinaryArray: case kArraySinglePrimitive: case kArraySingleObject: case kArraySingleString:
      if (!ReadArray(type, at, depth, id)) return false;
      break;
    case kMemberPrimitiveTyped: {
      if (slot == Slot::TopLevel) return misplaced("primitive value");
      PrimitiveType prim{};
      if (!PrimitiveTypeByte(prim, "primitive value", false)) return false;
      return Primitive(prim, out);
    }
    case kMemberReference: {
      if (slot == Slot::TopLevel) return misplaced("reference");
      if (!I32(id, "referenced id")) return false;
      references_.emplace_back(id, at);
      out.kind = Value::Kind::Reference;
      out.id = id;
      return true;
    }
    case kObjectNull:
      if (slot == Slot::TopLevel) return misplaced("null");
      out.kind = Value::Kind::Null;
      out.nullCount = 1;
      nullRun = 1;
      return true;
    case kObjectNullMultiple256: case kObjectNullMultiple:
      if (slot != Slot::Element) return misplaced("null run");
      return ReadNullRun(type, out, nullRun);
    case kMessageEnd:
      return misplaced("message end");
    case kHeader:
      return misplaced("header");
    case kMethodCall: case kMethodReturn:
      return Failf("unsupported record type ", type, " (remote method call) at offset ", at);
    default:
      return Failf("unknown record type ", type, " at offset ", at);
  }
  out.kind = Value::Kind::Reference;
  out.id = id;
  return true;
}

bool Reader::ReadArray(uint8_t type, size_t at, int depth, int32_t& objectId) {
  // Filled in place, as objects are; the entry is not used once inner arrays may add others.
  const uint32_t info = uint32_t(graph_.arrays.size());
  ArrayInfo& array = graph_.arrays.emplace_back();
  array.firstLength = uint32_t(graph_.lengths.size());
  uint64_t total = 1;
  if (!ReadArrayShape(type, at, array, objectId, total)) return false;
  if (array.elementType.binaryType == BinaryType::Primitive) return ReadPrimitiveElements(at, info, objectId, total);
  return ReadElements(at, info, objectId, depth, total);
}

// Everything of an array record before its elements: its id, shape, lengths and element type.
bool Reader::ReadArrayShape(uint8_t type, size_t at, ArrayInfo& array, int32_t& id, uint64_t& total) {
  if (type != kBinaryArray) {
    int32_t length = 0;
    if (!I32(id, "object id") || !Count(length, "array length")) return false;
    graph_.lengths.push_back(length);
    total = uint64_t(length);
    if (type == kArraySinglePrimitive) {
      array.elementType.binaryType = BinaryType::Primitive;
      return PrimitiveTypeByte(array.elementType.primitive, "array element type", false);
    }
    array.elementType.binaryType = type == kArraySingleString ? BinaryType::String : BinaryType::Object;
    return true;
  }
  uint8_t shape = 0;
  int32_t rank = 0;
  if (!I32(id, "object id") || !U8(shape, "array shape") || !Count(rank, "array rank")) return false;
  if (shape > 5) return Failf("invalid array shape ", shape, " at offset ", at);
  if (rank < 1 || rank > kMaxRank) return Failf("array at offset ", at, " has rank ", rank);
  if ((shape == 0 || shape == 1 || shape == 3 || shape == 4) && rank != 1)
    return Failf("single or jagged array at offset ", at, " has rank ", rank);
  array.jagged = shape == 1 || shape == 4;
  array.rank = uint32_t(rank);
  for (int32_t r = 0; r < rank; ++r) {
    int32_t length = 0;
    if (!Count(length, "array length")) return false;
    graph_.lengths.push_back(length);
    total *= uint64_t(length);
    // Never more elements than an int32 can count; stops the product from overflowing.
    if (total > uint64_t(INT32_MAX)) return Failf("array at offset ", at, " has more than 2^31 elements");
  }
  if (shape >= 3)
    for (int32_t r = 0; r < rank; ++r) {
      int32_t lower = 0;
      if (!I32(lower, "array lower bound")) return false;
    }
  BinaryType kind{};
  return BinaryTypeByte(kind) && ReadMemberType(kind, array.elementType);
}

// An array of primitives: its values follow without records.
bool Reader::ReadPrimitiveElements(size_t at, uint32_t info, int32_t id, uint64_t total) {
  const PrimitiveType elementPrimitive = graph_.arrays[info].elementType.primitive;
  size_t need = size_t(total) * MinSize(elementPrimitive);
  if (need > Left())
    return Failf("array at offset ", at, " of ", total, " ", PrimitiveTypeName(elementPrimitive), " values needs ", need, " bytes, ", Left(), " left");
  const uint32_t first = uint32_t(graph_.values.size());
  graph_.values.resize(graph_.values.size() + size_t(total));
  size_t index = 0;
  if (!Register(id, Object::Kind::Array, at, index)) return false;
  graph_.objects[index].info = info;
  graph_.objects[index].firstValue = first;
  graph_.objects[index].valueCount = uint32_t(total);
  if (FixedSize(elementPrimitive) != 0) {
    // The check above covered every element.
    for (size_t i = 0; i < size_t(total); ++i)
      pos_ += Decode(elementPrimitive, bytes_.data() + pos_, graph_.values[first + i]);
    return true;
  }
  for (size_t i = 0; i < size_t(total); ++i)
    if (!Primitive(elementPrimitive, graph_.values[first + i])) return false;
  return true;
}

// An array of objects, strings or references: each element is a record, or a run of nulls.
bool Reader::ReadElements(size_t at, uint32_t info, int32_t id, int depth, uint64_t total) {
  size_t index = 0;
  if (!Register(id, Object::Kind::Array, at, index)) return false;
  graph_.objects[index].info = info;
  // Elements gather on a scratch stack (inline arrays inside use the part above) and move to
  // the shared pool once the array is complete.
  size_t base = scratch_.size();
  uint64_t filled = 0;
  while (filled < total) {
    // The common elements, objects written in place and references, skip the general path.
    if (Left() >= 5 && depth + 1 <= kMaxDepth) {
      uint8_t next = bytes_[pos_];
      // Objects of the class just before, written in place one after another, as the boxed
      // values of an array are: their metadata needs no lookup and, when the class holds only
      // primitives of fixed size, their members no record.
      if (RunAhead()) {
        bool failed = false;
        size_t run = ReadRun<true>(size_t(total - filled), failed);
        if (failed) return false;
        if (run != 0) {
          filled += run;
          continue;
        }
      }
      if (next == kMemberReference || next == kClassWithId || next == kClassWithMembersAndTypes || next == kBinaryArray) {
        size_t where = pos_++;
        int32_t element = 0;
        if (next == kMemberReference) {
          I32(element, "referenced id");
          references_.emplace_back(element, where);
        } else if (!(next == kBinaryArray ? ReadArray(next, where, depth + 1, element) : ReadClass(next, where, depth + 1, element))) {
          return false;
        }
        scratch_.push_back(ReferenceTo(element));
        ++filled;
        continue;
      }
    }
    Value v;
    uint32_t nullRun = 0;
    if (!ReadValue(Slot::Element, depth + 1, v, nullRun)) return false;
    uint64_t covers = v.kind == Value::Kind::Null ? uint64_t(nullRun) : 1;
    if (covers == 0) return Failf("empty null run in array at offset ", at);
    if (filled + covers > total)
      return Failf("null run of ", covers, " overruns the ", total - filled, " elements left in array at offset ", at);
    filled += covers;
    // Nulls next to each other become one run, as a null-multiple record would have written
    // them, so a stream of one-byte null records costs no more memory than a short one.
    if (v.kind == Value::Kind::Null && scratch_.size() > base && scratch_.back().kind == Value::Kind::Null) {
      scratch_.back().nullCount += static_cast<uint32_t>(covers);
      continue;
    }
    scratch_.push_back(v);
  }
  Object& stored = graph_.objects[index];
  stored.firstValue = uint32_t(graph_.values.size());
  stored.valueCount = uint32_t(scratch_.size() - base);
  graph_.values.insert(graph_.values.end(), scratch_.begin() + std::ptrdiff_t(base), scratch_.end());
  scratch_.resize(base);
  return true;
}

}  // namespace rp::nrbf::internal
