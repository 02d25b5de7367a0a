#include "formats/nrbf/level.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "formats/nrbf/reader.h"
#include "formats/nrbf/writer.h"

namespace rp::nrbf {

namespace {

std::string Describe(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Primitive: return std::string("a ") + PrimitiveTypeName(v.primitive) + " value";
    case Value::Kind::Reference: return "object " + std::to_string(v.id);
  }
  return "?";
}

class Mapper {
 public:
  Mapper(const Graph& graph, size_t streamSize) : graph_(graph), slotBudget_(streamSize) {}

  Result<Level> Run() {
    const Object* root = graph_.Find(graph_.rootId);
    if (root->kind != Object::Kind::Class || ShortName(graph_.ClassOf(*root).name) != "Data")
      return Error{"root object is " + DescribeObject(*root) + ", not a Data"};
    Level level;
    path_.push_back(root->id);
    if (!Contents(*root, level) || !Positions(*root, level)) return Error{error_};
    if (level.vialPositions.size() != level.vialContents.size())
      return Error{"Data has " + std::to_string(level.vialContents.size()) + " vialContents but " +
                   std::to_string(level.vialPositions.size()) + " vialPositions"};
    return level;
  }

 private:
  const Graph& graph_;
  // Shared sub-arrays could multiply a small stream into a huge level; a real one spends at
  // least a byte per slot.
  size_t slotBudget_;
  std::vector<int32_t> path_;
  std::string error_;

  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  std::string DescribeObject(const Object& o) const {
    switch (o.kind) {
      case Object::Kind::Class: return "a " + graph_.ClassOf(o).name + " object";
      case Object::Kind::Array: return "an array";
      case Object::Kind::String: return "a string";
    }
    return "?";
  }

  const Value* Member(const Object& o, std::string_view name) const {
    const ClassInfo& info = graph_.ClassOf(o);
    for (size_t i = 0; i < info.memberNames.size(); ++i)
      if (info.memberNames[i] == name) return &o.values[i];
    return nullptr;
  }

  // Follows a reference to an object, refusing nulls, plain values and cycles.
  const Object* Deref(const Value& v, const std::string& where) {
    if (v.kind != Value::Kind::Reference) {
      Fail(where + ": expected an object, found " + Describe(v));
      return nullptr;
    }
    if (std::find(path_.begin(), path_.end(), v.id) != path_.end()) {
      Fail(where + ": object " + std::to_string(v.id) + " refers back to itself (a cycle)");
      return nullptr;
    }
    return graph_.Find(v.id);
  }

  const Object* Array1(const Value& v, const std::string& where) {
    const Object* o = Deref(v, where);
    if (!o) return nullptr;
    if (o->kind != Object::Kind::Array || o->lengths.size() != 1) {
      Fail(where + ": expected a one-dimensional array, found " +
           (o->kind == Object::Kind::Array ? "an array of rank " + std::to_string(o->lengths.size()) : DescribeObject(*o)));
      return nullptr;
    }
    return o;
  }

  const Object* ClassNamed(const Value& v, std::string_view name, const std::string& where) {
    const Object* o = Deref(v, where);
    if (!o) return nullptr;
    if (o->kind != Object::Kind::Class || ShortName(graph_.ClassOf(*o).name) != name) {
      Fail(where + ": expected a " + std::string(name) + " object, found " + DescribeObject(*o));
      return nullptr;
    }
    return o;
  }

  const Value* RequireMember(const Object& o, std::string_view name, const std::string& where) {
    const Value* v = Member(o, name);
    if (!v) Fail(where + ": " + graph_.ClassOf(o).name + " has no member \"" + std::string(name) + "\"");
    return v;
  }

  bool Primitive(const Value& v, PrimitiveType type, const std::string& where) {
    if (v.kind == Value::Kind::Primitive && v.primitive == type) return true;
    if (v.kind == Value::Kind::Reference && std::find(path_.begin(), path_.end(), v.id) != path_.end())
      return Fail(where + ": object " + std::to_string(v.id) + " refers back to itself (a cycle)");
    return Fail(where + ": expected " + PrimitiveTypeName(type) + ", found " + Describe(v));
  }

  // Array elements with null runs unfolded; a null element is an error in every array of a level.
  bool Elements(const Object& array, const std::string& where, std::vector<const Value*>& out) {
    out.clear();
    for (const Value& v : array.values) {
      if (v.kind == Value::Kind::Null)
        return Fail(where + "[" + std::to_string(out.size()) + "]: expected a value, found null");
      out.push_back(&v);
    }
    return true;
  }

  bool Colour(const Value& v, const std::string& where, int32_t& out) {
    if (v.kind == Value::Kind::Primitive) {
      if (!Primitive(v, PrimitiveType::Int32, where)) return false;
      out = int32_t(v.integer);
    } else {
      const Object* box = ClassNamed(v, "BallColor", where);
      if (!box) return false;
      const Value* inner = RequireMember(*box, "value__", where);
      path_.push_back(box->id);
      bool ok = inner && Primitive(*inner, PrimitiveType::Int32, where + ".value__");
      path_.pop_back();
      if (!ok) return false;
      out = int32_t(inner->integer);
    }
    if (out < kNullColor || out >= kColorCount)
      return Fail(where + ": " + std::to_string(out) + " is not a BallColor");
    return true;
  }

  bool Contents(const Object& root, Level& level) {
    const Value* member = RequireMember(root, "vialContents", "Data");
    if (!member) return false;
    const Object* outer = Array1(*member, "vialContents");
    if (!outer) return false;
    std::vector<const Value*> vials;
    if (!Elements(*outer, "vialContents", vials)) return false;
    path_.push_back(outer->id);
    level.vialContents.resize(vials.size());
    std::vector<const Value*> slots;
    for (size_t i = 0; i < vials.size(); ++i) {
      std::string where = "vialContents[" + std::to_string(i) + "]";
      const Object* inner = Array1(*vials[i], where);
      if (!inner || !Elements(*inner, where, slots)) return false;
      if (slots.size() > slotBudget_)
        return Fail("vialContents holds more slots than a stream of this size can describe");
      slotBudget_ -= slots.size();
      path_.push_back(inner->id);
      auto& vial = level.vialContents[i];
      vial.resize(slots.size());
      for (size_t j = 0; j < slots.size(); ++j)
        if (!Colour(*slots[j], where + "[" + std::to_string(j) + "]", vial[j])) return false;
      path_.pop_back();
    }
    path_.pop_back();
    return true;
  }

  bool Positions(const Object& root, Level& level) {
    const Value* member = RequireMember(root, "vialPositions", "Data");
    if (!member) return false;
    const Object* array = Array1(*member, "vialPositions");
    if (!array) return false;
    std::vector<const Value*> points;
    if (!Elements(*array, "vialPositions", points)) return false;
    path_.push_back(array->id);
    level.vialPositions.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      std::string where = "vialPositions[" + std::to_string(i) + "]";
      const Object* point = ClassNamed(*points[i], "V2", where);
      if (!point) return false;
      const Value* x = RequireMember(*point, "x", where);
      const Value* y = x ? RequireMember(*point, "y", where) : nullptr;
      path_.push_back(point->id);
      bool ok = y && Primitive(*x, PrimitiveType::Single, where + ".x") && Primitive(*y, PrimitiveType::Single, where + ".y");
      path_.pop_back();
      if (!ok) return false;
      level.vialPositions[i] = {float(x->real), float(y->real)};
      // A post at an infinite or undefined place cannot be shown; the stream is damaged.
      if (!std::isfinite(level.vialPositions[i][0]) || !std::isfinite(level.vialPositions[i][1]))
        return Fail(where + ": position is not a finite number");
    }
    path_.pop_back();
    return true;
  }
};

constexpr uint8_t kClassWithId = 1, kClassWithMembersAndTypes = 5, kBinaryArray = 7, kMemberReference = 9,
                  kMessageEnd = 11, kLibrary = 12;
constexpr uint8_t kClassType = 4, kPrimitiveType = 0, kInt32 = 8, kSingle = 11;
constexpr int32_t kLibraryId = 2;

void ArrayHeader(ByteWriter& w, int32_t id, bool jagged, size_t length, std::string_view elementClass) {
  w.U8(kBinaryArray);
  w.I32(id);
  w.U8(jagged ? 1 : 0);
  w.I32(1);
  w.I32(int32_t(length));
  w.U8(kClassType);
  w.String(elementClass);
  w.I32(kLibraryId);
}

}  // namespace

Result<Level> ReadLevel(std::span<const uint8_t> bytes) {
  try {
    static constexpr KnownMember kKnown[] = {
        {"V2", "x", PrimitiveType::Single}, {"V2", "y", PrimitiveType::Single},
        {"BallColor", "value__", PrimitiveType::Int32}};
    Result<Graph> graph = ReadGraph(bytes, kKnown);
    if (!graph) return Error{graph.Message()};
    return Mapper(graph.Value(), bytes.size()).Run();
  } catch (const std::bad_alloc&) {
    return Error{"out of memory while reading the level"};
  }
}

std::vector<uint8_t> WriteLevel(const Level& level) {
  assert(level.vialContents.size() == level.vialPositions.size() &&
         "give every post a position: vialContents and vialPositions must have the same length");
  const size_t n = level.vialContents.size();
  ByteWriter w;
  // Ids as the reference serializer hands them out: root, library, the two arrays, the vials,
  // the points, then negative ids for the boxed colours.
  w.U8(0);
  w.I32(1);
  w.I32(-1);
  w.I32(1);
  w.I32(0);
  w.U8(kLibrary);
  w.I32(kLibraryId);
  w.String("LevelData, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");

  w.U8(kClassWithMembersAndTypes);
  w.I32(1);
  w.String("Data");
  w.I32(2);
  w.String("vialContents");
  w.String("vialPositions");
  w.U8(kClassType);
  w.U8(kClassType);
  w.String("BallColor[][]");
  w.I32(kLibraryId);
  w.String("V2[]");
  w.I32(kLibraryId);
  w.I32(kLibraryId);
  w.U8(kMemberReference);
  w.I32(3);
  w.U8(kMemberReference);
  w.I32(4);

  const int32_t firstVial = 5;
  const int32_t firstPoint = firstVial + int32_t(n);
  ArrayHeader(w, 3, true, n, "BallColor[]");
  for (size_t i = 0; i < n; ++i) {
    w.U8(kMemberReference);
    w.I32(firstVial + int32_t(i));
  }
  ArrayHeader(w, 4, false, n, "V2");
  for (size_t i = 0; i < n; ++i) {
    w.U8(kMemberReference);
    w.I32(firstPoint + int32_t(i));
  }

  int32_t nextBox = -(firstPoint + int32_t(n));
  int32_t colorMetadata = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto& vial = level.vialContents[i];
    ArrayHeader(w, firstVial + int32_t(i), false, vial.size(), "BallColor");
    for (int32_t colour : vial) {
      if (colorMetadata == 0) {
        colorMetadata = nextBox;
        w.U8(kClassWithMembersAndTypes);
        w.I32(nextBox--);
        w.String("BallColor");
        w.I32(1);
        w.String("value__");
        w.U8(kPrimitiveType);
        w.U8(kInt32);
        w.I32(kLibraryId);
      } else {
        w.U8(kClassWithId);
        w.I32(nextBox--);
        w.I32(colorMetadata);
      }
      w.I32(colour);
    }
  }

  for (size_t i = 0; i < n; ++i) {
    int32_t id = firstPoint + int32_t(i);
    if (i == 0) {
      w.U8(kClassWithMembersAndTypes);
      w.I32(id);
      w.String("V2");
      w.I32(2);
      w.String("x");
      w.String("y");
      w.U8(kPrimitiveType);
      w.U8(kPrimitiveType);
      w.U8(kSingle);
      w.U8(kSingle);
      w.I32(kLibraryId);
    } else {
      w.U8(kClassWithId);
      w.I32(id);
      w.I32(firstPoint);
    }
    w.F32(level.vialPositions[i][0]);
    w.F32(level.vialPositions[i][1]);
  }
  w.U8(kMessageEnd);
  return w.Take();
}

}  // namespace rp::nrbf
