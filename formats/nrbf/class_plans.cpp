// Class records: their metadata and member types, the plan of how a class's members are read,
// worked out once per class record for all its objects, the objects of a class of fixed-size
// primitives copied straight from the stream, and runs of them (the boxed colours of a post, the
// points) read in one loop.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "formats/nrbf/reader_internal.h"

namespace rp::nrbf::internal {

bool Reader::CheckLibrary(int32_t id, size_t at) {
  if (graph_.libraries.Find(id)) return true;
  return Failf("class at offset ", at, " names unknown library ", id);
}

// Member types as the record has not yet stated them.
static void ResetTypes(std::vector<MemberType>& types, size_t count) {
  types.assign(count, MemberType{});
}

// Reads the class metadata of a class record (everything before the member values).
bool Reader::ReadClassInfo(uint8_t type, size_t at, ClassInfo& info, int32_t& objectId) {
  int32_t memberCount = 0;
  info.libraryId = 0;
  if (!I32(objectId, "object id") || !String(info.name, "class name") || !Count(memberCount, "member count"))
    return false;
  // Every member name takes at least one byte, which bounds the count by the bytes left.
  if (size_t(memberCount) > Left())
    return Failf("member count ", memberCount, " of class at offset ", at, " exceeds the ", Left(), " bytes left");
  info.memberNames.resize(size_t(memberCount));
  for (auto& name : info.memberNames)
    if (!String(name, "member name")) return false;
  bool typed = type == kClassWithMembersAndTypes || type == kSystemClassWithMembersAndTypes;
  if (typed) {
    if (size_t(memberCount) > Left()) return Need(size_t(memberCount), "member types");
    ResetTypes(info.memberTypes, size_t(memberCount));
    // All the members' kinds come first, then what each kind needs.
    for (auto& member : info.memberTypes)
      if (!BinaryTypeByte(member.binaryType)) return false;
    for (auto& member : info.memberTypes)
      if (!ReadMemberType(member.binaryType, member)) return false;
  }
  if (!typed && !known_.empty()) {
    std::string_view shortName = ShortName(info.name);
    ResetTypes(info.memberTypes, size_t(memberCount));
    for (size_t i = 0; i < info.memberNames.size(); ++i)
      for (const KnownMember& k : known_)
        if (k.className == shortName && k.memberName == info.memberNames[i]) {
          info.memberTypes[i].binaryType = BinaryType::Primitive;
          info.memberTypes[i].primitive = k.type;
        }
  }
  if (!typed && known_.empty()) info.memberTypes.clear();
  if (type == kClassWithMembersAndTypes || type == kClassWithMembers) {
    if (!I32(info.libraryId, "library id") || !CheckLibrary(info.libraryId, at)) return false;
  }
  return true;
}

// How the members of a class just read are to be read, worked out once for all its objects.
void Reader::AddPlan(const ClassInfo& info) {
  ReadBuffers::ClassPlan& plan = plans_.emplace_back();
  plan.members = uint32_t(info.memberNames.size());
  plan.firstCode = uint32_t(codes_.size());
  size_t fixed = 0;
  bool allFixed = true;
  for (size_t i = 0; i < info.memberNames.size(); ++i) {
    uint8_t code = 0;
    if (!info.memberTypes.empty() && info.memberTypes[i].binaryType == BinaryType::Primitive)
      code = uint8_t(info.memberTypes[i].primitive);
    codes_.push_back(code);
    size_t size = code ? FixedSize(PrimitiveType(code)) : 0;
    allFixed = allFixed && size != 0;
    fixed += size;
  }
  // A very wide class is rare; it is read member by member.
  plan.fixedBytes = allFixed && fixed <= 4096 ? uint32_t(fixed) : 0;
  plan.uniform = PrimitiveType::Null;
  if (allFixed && !codes_.empty() && plan.members != 0 &&
      std::all_of(codes_.begin() + plan.firstCode, codes_.end(), [&](uint8_t c) { return c == codes_[plan.firstCode]; }))
    plan.uniform = PrimitiveType(codes_[plan.firstCode]);
}

// The class of an earlier object whose metadata a record reuses.
bool Reader::Metadata(int32_t metadataId, size_t at, uint32_t& info) {
  if (metadataId == lastMetadataId_ && lastMetadataInfo_ != UINT32_MAX) [[likely]] {
    info = lastMetadataInfo_;
    return true;
  }
  const Object* model = graph_.Find(metadataId);
  if (!model || model->kind != Object::Kind::Class)
    return Failf("class record at offset ", at, " reuses the metadata of unknown class object ", metadataId);
  lastMetadataId_ = metadataId;
  lastMetadataInfo_ = info = model->info;
  return true;
}

// An object of a class whose members are all primitives of fixed size, their bytes known to be
// there: colours and coordinates, which fill most of a level file.
bool Reader::AddFixedObject(int32_t id, uint32_t info, const ReadBuffers::ClassPlan& plan, size_t at) {
  const uint32_t index = uint32_t(graph_.objects.size());
  if (!graph_.byId.Insert(id, index)) [[unlikely]]
    return Failf("duplicate object id ", id, " at offset ", at);
  Object& object = graph_.objects.emplace_back();
  object.id = id;
  object.info = info;
  object.firstValue = uint32_t(graph_.values.size());
  object.valueCount = plan.members;
  const uint8_t* codes = codes_.data() + plan.firstCode;
  const uint8_t* p = bytes_.data() + pos_;
  for (uint32_t i = 0; i < plan.members; ++i) {
    Value v;
    p += Decode(PrimitiveType(codes[i]), p, v);
    graph_.values.push_back(v);
  }
  pos_ = size_t(p - bytes_.data());
  return true;
}

// Objects of the class whose metadata was last reused, written one after another as the boxed
// values of an array are, or the objects an array refers to, when that class holds only
// primitives of fixed size: read in one loop. Each adds an object and its members, and in an
// array (kElements) the array's reference to it. Gives how many it read; none where the next
// record is not one of them or is cut short, which the general path then reads or explains.
template <bool kElements>
size_t Reader::ReadRun(size_t elementsLeft, bool& failed) {
  // Members all of one type, as colours and coordinates are, decode without a switch each.
  switch (plans_[lastMetadataInfo_].uniform) {
    case PrimitiveType::Int32: return ReadRunOf<kElements, PrimitiveType::Int32>(elementsLeft, failed);
    case PrimitiveType::Single: return ReadRunOf<kElements, PrimitiveType::Single>(elementsLeft, failed);
    default: return ReadRunOf<kElements, PrimitiveType::Null>(elementsLeft, failed);
  }
}

// kUniform: the type of every member, or Null where they differ.
template <bool kElements, PrimitiveType kUniform>
size_t Reader::ReadRunOf(size_t elementsLeft, bool& failed) {
  const uint32_t info = lastMetadataInfo_;
  const ReadBuffers::ClassPlan plan = plans_[info];
  const size_t recordSize = 9 + plan.fixedBytes;
  const size_t most = elementsLeft;
  auto& objects = graph_.objects;
  auto& values = graph_.values;
  const uint8_t* codes = codes_.data() + plan.firstCode;
  const uint8_t* p = bytes_.data() + pos_;
  size_t n = 0;
  const uint8_t* end = bytes_.data() + bytes_.size();
  for (; n < most && size_t(end - p) >= recordSize; ++n) {
    int32_t id = 0, metadataId = 0;
    std::memcpy(&id, p + 1, 4);
    std::memcpy(&metadataId, p + 5, 4);
    if (p[0] != kClassWithId || metadataId != lastMetadataId_) break;
    if (!graph_.byId.Insert(id, uint32_t(objects.size()))) [[unlikely]] {
      failed = true;
      Failf("duplicate object id ", id, " at offset ", size_t(p - bytes_.data()));
      break;
    }
    Object& object = objects.emplace_back();
    object.id = id;
    object.info = info;
    object.firstValue = uint32_t(values.size());
    object.valueCount = plan.members;
    p += 9;
    for (uint32_t m = 0; m < plan.members; ++m) {
      Value v;
      p += Decode(kUniform != PrimitiveType::Null ? kUniform : PrimitiveType(codes[m]), p, v);
      values.push_back(v);
    }
    if constexpr (kElements) scratch_.push_back(ReferenceTo(id));
  }
  pos_ = size_t(p - bytes_.data());
  return n;
}

bool Reader::ReadClass(uint8_t type, size_t at, int depth, int32_t& objectId) {
  int32_t id = 0;
  uint32_t info = 0;
  if (type == kClassWithId) {
    int32_t metadataId = 0;
    if (!I32(id, "object id") || !I32(metadataId, "metadata id") || !Metadata(metadataId, at, info)) return false;
  } else {
    // A class of an earlier read lends its strings' and vectors' memory.
    ClassInfo read;
    if (!spareClasses_.empty()) {
      read = std::move(spareClasses_.back());
      spareClasses_.pop_back();
    }
    if (!ReadClassInfo(type, at, read, id)) return false;
    info = uint32_t(graph_.classes.size());
    AddPlan(read);
    graph_.classes.push_back(std::move(read));
  }
  objectId = id;
  // Copied: inline members may add classes and move the plans.
  const ReadBuffers::ClassPlan plan = plans_[info];
  if (plan.fixedBytes != 0 && Left() >= plan.fixedBytes) return AddFixedObject(id, info, plan, at);
  // The members' range is taken before they are read: inline members append after it.
  const uint32_t first = uint32_t(graph_.values.size());
  graph_.values.resize(first + plan.members);
  // Registered before the members, so that inline members may already reuse the metadata.
  size_t index = 0;
  if (!Register(id, Object::Kind::Class, at, index)) return false;
  graph_.objects[index].info = info;
  graph_.objects[index].firstValue = first;
  graph_.objects[index].valueCount = plan.members;
  for (uint32_t i = 0; i < plan.members; ++i) {
    if (uint8_t code = codes_[plan.firstCode + i]) {
      if (!Primitive(PrimitiveType(code), graph_.values[first + i])) return false;
    } else {
      Value v;
      if (!ReadValue(Slot::Member, depth + 1, v)) return false;
      graph_.values[first + i] = v;
    }
  }
  return true;
}

template size_t Reader::ReadRun<false>(size_t elementsLeft, bool& failed);
template size_t Reader::ReadRun<true>(size_t elementsLeft, bool& failed);

}  // namespace rp::nrbf::internal
