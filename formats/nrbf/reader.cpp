#include "formats/nrbf/reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

namespace rp::nrbf {

const char* PrimitiveTypeName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Boolean: return "Boolean";
    case PrimitiveType::Byte: return "Byte";
    case PrimitiveType::Char: return "Char";
    case PrimitiveType::Decimal: return "Decimal";
    case PrimitiveType::Double: return "Double";
    case PrimitiveType::Int16: return "Int16";
    case PrimitiveType::Int32: return "Int32";
    case PrimitiveType::Int64: return "Int64";
    case PrimitiveType::SByte: return "SByte";
    case PrimitiveType::Single: return "Single";
    case PrimitiveType::TimeSpan: return "TimeSpan";
    case PrimitiveType::DateTime: return "DateTime";
    case PrimitiveType::UInt16: return "UInt16";
    case PrimitiveType::UInt32: return "UInt32";
    case PrimitiveType::UInt64: return "UInt64";
    case PrimitiveType::Null: return "Null";
    case PrimitiveType::String: return "String";
  }
  return "unknown";
}

namespace {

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

class Reader {
 public:
  Reader(std::span<const uint8_t> bytes, std::span<const KnownMember> known, Graph& graph, ReadBuffers& buffers)
      : bytes_(bytes), known_(known), graph_(graph), references_(buffers.references), scratch_(buffers.scratch),
        spareClasses_(buffers.spareClasses), plans_(buffers.plans), codes_(buffers.memberCodes) {}

  bool Run(std::string& error) {
    for (auto& info : graph_.classes) spareClasses_.push_back(std::move(info));
    graph_.Clear();
    references_.clear();
    scratch_.clear();
    plans_.clear();
    codes_.clear();
    graph_.byId.Reserve(bytes_.size() + 1024);
    // Sized for a level file, where most records are small objects; they grow past it if needed.
    graph_.objects.reserve(bytes_.size() / 16);
    graph_.values.reserve(bytes_.size() / 8);
    graph_.arrays.reserve(bytes_.size() / 64);
    graph_.lengths.reserve(bytes_.size() / 64);
    references_.reserve(bytes_.size() / 32);
    if (ReadHeader() && ReadTopLevel() && CheckReferences()) return true;
    error = error_;
    return false;
  }

 private:
  std::span<const uint8_t> bytes_;
  std::span<const KnownMember> known_;
  size_t pos_ = 0;
  std::string error_;
  bool failed_ = false;
  Graph& graph_;
  std::vector<std::pair<int32_t, size_t>>& references_;  // id, offset of the reference
  std::vector<Value>& scratch_;
  std::vector<ClassInfo>& spareClasses_;
  std::vector<ReadBuffers::ClassPlan>& plans_;
  std::vector<uint8_t>& codes_;
  // The class metadata last reused by id: records of one class mostly follow one another.
  int32_t lastMetadataId_ = 0;
  uint32_t lastMetadataInfo_ = UINT32_MAX;

  size_t Left() const { return bytes_.size() - pos_; }

  [[gnu::noinline, gnu::cold]] bool Fail(std::string message) {
    if (!failed_) {
      failed_ = true;
      error_ = std::move(message);
    }
    return false;
  }
  static void Append(std::string& m, const char* part) { m += part; }
  static void Append(std::string& m, const std::string& part) { m += part; }
  template <class Number>
  static void Append(std::string& m, Number n) { m += std::to_string(n); }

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

  [[gnu::noinline, gnu::cold]] bool Truncated(size_t n, const char* what) {
    return Failf("truncated stream: ", what, " at offset ", pos_, " needs ", n, " bytes, ", Left(), " left");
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

  // The text stays in the stream's bytes.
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

  bool ReadHeader() {
    uint8_t type = 0;
    if (!U8(type, "header record")) return false;
    if (type != kHeader)
      return Failf("stream does not start with a header record (found record type ", type, ")");
    int32_t headerId = 0, major = 0, minor = 0;
    if (!I32(graph_.rootId, "root id") || !I32(headerId, "header id") || !I32(major, "major version") ||
        !I32(minor, "minor version"))
      return false;
    if (major != 1 || minor != 0)
      return Failf("unsupported stream version ", major, ".", minor);
    return true;
  }

  bool ReadTopLevel() {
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

  bool CheckReferences() {
    for (auto [id, at] : references_)
      if (!graph_.Find(id))
        return Failf("reference at offset ", at, " to missing object ", id);
    if (!graph_.Find(graph_.rootId)) return Failf("root object ", graph_.rootId, " is not in the stream");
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

  // Bytes of a primitive of fixed size; 0 for those of variable size (Char, Decimal, String) and Null.
  static size_t FixedSize(PrimitiveType type) {
    switch (type) {
      case PrimitiveType::Boolean: case PrimitiveType::Byte: case PrimitiveType::SByte: return 1;
      case PrimitiveType::Int16: case PrimitiveType::UInt16: return 2;
      case PrimitiveType::Int32: case PrimitiveType::UInt32: case PrimitiveType::Single: return 4;
      case PrimitiveType::Int64: case PrimitiveType::UInt64: case PrimitiveType::Double:
      case PrimitiveType::TimeSpan: case PrimitiveType::DateTime: return 8;
      default: return 0;
    }
  }

  // A primitive of fixed size whose bytes are known to be there; gives its size.
  static size_t Decode(PrimitiveType type, const uint8_t* p, Value& v) {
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

  static size_t MinSize(PrimitiveType type) {
    switch (type) {
      case PrimitiveType::Boolean: case PrimitiveType::Byte: case PrimitiveType::SByte:
      case PrimitiveType::Char: case PrimitiveType::Decimal: case PrimitiveType::String:
        return 1;
      case PrimitiveType::Int16: case PrimitiveType::UInt16: return 2;
      case PrimitiveType::Int32: case PrimitiveType::UInt32: case PrimitiveType::Single: return 4;
      default: return 8;
    }
  }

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

  bool Primitive(PrimitiveType type, Value& v) {
    if (size_t size = FixedSize(type)) {
      if (!Need(size, PrimitiveTypeName(type))) return false;
      pos_ += Decode(type, bytes_.data() + pos_, v);
      return true;
    }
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

  bool CheckLibrary(int32_t id, size_t at) {
    if (graph_.libraries.Find(id)) return true;
    return Failf("class at offset ", at, " names unknown library ", id);
  }

  // Member types as the record has not yet stated them.
  static void ResetTypes(std::vector<MemberType>& types, size_t count) {
    types.assign(count, MemberType{});
  }

  // Reads the class metadata of a class record (everything before the member values).
  bool ReadClassInfo(uint8_t type, size_t at, ClassInfo& info, int32_t& objectId) {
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
  void AddPlan(const ClassInfo& info) {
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
  bool Metadata(int32_t metadataId, size_t at, uint32_t& info) {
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
  bool AddFixedObject(int32_t id, uint32_t info, const ReadBuffers::ClassPlan& plan, size_t at) {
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

  // Whether the next record may start a run (below).
  bool RunAhead() const {
    return pos_ < bytes_.size() && bytes_[pos_] == kClassWithId && lastMetadataInfo_ != UINT32_MAX &&
           plans_[lastMetadataInfo_].fixedBytes != 0;
  }

  // Objects of the class whose metadata was last reused, written one after another as the boxed
  // values of an array are, or the objects an array refers to, when that class holds only
  // primitives of fixed size: read in one loop. Each adds an object and its members, and in an
  // array (kElements) the array's reference to it. Gives how many it read; none where the next
  // record is not one of them or is cut short, which the general path then reads or explains.
  template <bool kElements>
  size_t ReadRun(size_t elementsLeft, bool& failed) {
    // Members all of one type, as colours and coordinates are, decode without a switch each.
    switch (plans_[lastMetadataInfo_].uniform) {
      case PrimitiveType::Int32: return ReadRunOf<kElements, PrimitiveType::Int32>(elementsLeft, failed);
      case PrimitiveType::Single: return ReadRunOf<kElements, PrimitiveType::Single>(elementsLeft, failed);
      default: return ReadRunOf<kElements, PrimitiveType::Null>(elementsLeft, failed);
    }
  }

  // kUniform: the type of every member, or Null where they differ.
  template <bool kElements, PrimitiveType kUniform>
  size_t ReadRunOf(size_t elementsLeft, bool& failed) {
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

  bool ReadClass(uint8_t type, size_t at, int depth, int32_t& objectId) {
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

  // Reads one record that stands for a value: a member or an array element.
  bool ReadValue(Slot slot, int depth, Value& out) {
    uint32_t nulls = 0;
    return ReadValue(slot, depth, out, nulls);
  }

  bool ReadValue(Slot slot, int depth, Value& out, uint32_t& nullRun) {
    size_t at = pos_;
    uint8_t type = 0;
    if (!U8(type, "record type")) return false;
    return ReadRecord(type, at, slot, depth, out, nullRun);
  }

  bool ReadRecord(uint8_t type, size_t at, Slot slot, int depth, Value& out, uint32_t& nullRun) {
    if (depth > kMaxDepth) return Failf("objects nested deeper than ", kMaxDepth, " levels at offset ", at);
    nullRun = 0;
    auto misplaced = [&](const char* name) {
      return Failf(name, " record at offset ", at, (slot == Slot::TopLevel ? " outside any object" : slot == Slot::Member ? " in a class member" : " in an array"));
    };
    int32_t id = 0;
    for (;;) {
    switch (type) {
      case kLibrary: {
        int32_t libraryId = 0;
        std::string_view name;
        if (!I32(libraryId, "library id") || !StringView(name, "library name")) return false;
        if (!graph_.libraries.Add(libraryId, name))
          return Failf("duplicate library id ", libraryId, " at offset ", at);
        if (slot == Slot::TopLevel) return true;
        // A library record only announces a library; the value itself follows it (a loop, not a
        // call, so a long run of library records cannot exhaust the stack).
        at = pos_;
        if (!U8(type, "record type")) return false;
        continue;
      }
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
      case kObjectNullMultiple256: case kObjectNullMultiple: {
        if (slot != Slot::Element) return misplaced("null run");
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
      case kMessageEnd:
        return misplaced("message end");
      case kHeader:
        return misplaced("header");
      case kMethodCall: case kMethodReturn:
        return Failf("unsupported record type ", type, " (remote method call) at offset ", at);
      default:
        return Failf("unknown record type ", type, " at offset ", at);
    }
    break;
    }
    out.kind = Value::Kind::Reference;
    out.id = id;
    return true;
  }

  bool ReadArray(uint8_t type, size_t at, int depth, int32_t& objectId) {
    struct {
      int32_t id = 0;
    } object;
    // Filled in place, as objects are; the entry is not used once inner arrays may add others.
    const uint32_t info = uint32_t(graph_.arrays.size());
    ArrayInfo& array = graph_.arrays.emplace_back();
    array.firstLength = uint32_t(graph_.lengths.size());
    uint64_t total = 1;
    if (type == kBinaryArray) {
      uint8_t shape = 0;
      int32_t rank = 0;
      if (!I32(object.id, "object id") || !U8(shape, "array shape") || !Count(rank, "array rank")) return false;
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
      if (!BinaryTypeByte(kind) || !ReadMemberType(kind, array.elementType)) return false;
    } else {
      int32_t length = 0;
      if (!I32(object.id, "object id") || !Count(length, "array length")) return false;
      graph_.lengths.push_back(length);
      total = uint64_t(length);
      if (type == kArraySinglePrimitive) {
        array.elementType.binaryType = BinaryType::Primitive;
        if (!PrimitiveTypeByte(array.elementType.primitive, "array element type", false)) return false;
      } else {
        array.elementType.binaryType = type == kArraySingleString ? BinaryType::String : BinaryType::Object;
      }
    }
    const BinaryType elementKind = array.elementType.binaryType;
    const PrimitiveType elementPrimitive = array.elementType.primitive;
    objectId = object.id;
    size_t index = 0;
    if (elementKind == BinaryType::Primitive) {
      size_t need = size_t(total) * MinSize(elementPrimitive);
      if (need > Left())
        return Failf("array at offset ", at, " of ", total, " ", PrimitiveTypeName(elementPrimitive), " values needs ", need, " bytes, ", Left(), " left");
      const uint32_t first = uint32_t(graph_.values.size());
      graph_.values.resize(graph_.values.size() + size_t(total));
      if (!Register(object.id, Object::Kind::Array, at, index)) return false;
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
    if (!Register(object.id, Object::Kind::Array, at, index)) return false;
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
          int32_t id = 0;
          if (next == kMemberReference) {
            I32(id, "referenced id");
            references_.emplace_back(id, where);
          } else if (!(next == kBinaryArray ? ReadArray(next, where, depth + 1, id) : ReadClass(next, where, depth + 1, id))) {
            return false;
          }
          scratch_.push_back(ReferenceTo(id));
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
};

}  // namespace

bool ReadGraphInto(std::span<const uint8_t> bytes, std::span<const KnownMember> known, Graph& graph,
                   ReadBuffers& buffers, std::string& error) {
  try {
    return Reader(bytes, known, graph, buffers).Run(error);
  } catch (const std::bad_alloc&) {
    error = "out of memory while reading the stream";
    return false;
  }
}

Result<Graph> ReadGraph(std::span<const uint8_t> bytes, std::span<const KnownMember> known) {
  Graph graph;
  ReadBuffers buffers;
  std::string error;
  if (!ReadGraphInto(bytes, known, graph, buffers, error)) return Error{error};
  return graph;
}

}  // namespace rp::nrbf
