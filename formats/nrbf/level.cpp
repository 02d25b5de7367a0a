/*
 * Turns level streams into Level structs and back. A read first tries the direct path; if that
 * declines, the bytes become an object graph, which the mapper walks from the root through the
 * contents and then the positions. The mapper tries a quick silent check on each slot or point
 * and, where that fails, repeats the work with full checks that name the place and the problem.
 * The first failure ends the walk. The writer fixes its ids up front, so that references can be
 * written before the objects they name.
 */
#include "formats/nrbf/level.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "formats/nrbf/level_fast.h"
#include "formats/nrbf/reader.h"
#include "formats/nrbf/writer.h"

namespace rp::nrbf {

namespace {

// Wording for error messages only: a reference with id 7 gives "object 7"; the object itself is
// not looked up.
std::string Describe(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Primitive: return std::string("a ") + PrimitiveTypeName(v.primitive) + " value";
    case Value::Kind::Reference: return "object " + std::to_string(v.id);
  }
  return "?";
}

// Where in the level a value sits; turned into text only for an error message.
struct Where {
  // Kept as a bare pointer, so the string must outlive the Where; the callers pass literals.
  const char* base;
  // -1 means no index yet, and Text leaves that part out.
  int i = -1;
  int j = -1;
  const char* member = nullptr;

  // Returns an extended copy, so one Where per vial serves all its slots. The first call fills i,
  // the next fills j: Where{"vialContents"}.At(2).At(0) reads "vialContents[2][0]".
  Where At(int index) const {
    Where w = *this;
    (w.i < 0 ? w.i : w.j) = index;
    return w;
  }
  Where Member(const char* name) const {
    Where w = *this;
    w.member = name;
    return w;
  }
  std::string Text() const {
    std::string s = base;
    if (i >= 0) s += "[" + std::to_string(i) + "]";
    if (j >= 0) s += "[" + std::to_string(j) + "]";
    if (member) s += std::string(".") + member;
    return s;
  }
};

// Per class: the member indices the mapping needs, found once (-1: missing; -2: not looked up).
using Shape = LevelBuffers::ClassShape;

// Maps one graph to one Level. Use an instance for a single Run: the budget is spent as it goes,
// and a failed walk leaves its ids on the path. The graph and buffers are held by reference and
// must outlive it.
class Mapper {
 public:
  Mapper(const Graph& graph, size_t streamSize, LevelBuffers& buffers)
      : graph_(graph), slotBudget_(streamSize), path_(buffers.path), shapes_(buffers.shapes) {
    // The buffers may come from an earlier read whose ids and class indices mean nothing in this
    // graph, so both are reset.
    path_.clear();
    shapes_.assign(graph_.classes.size(), Shape{});
  }

  // Needs a rootId that names an object in the graph.
  Result<Level> Run() {
    const Object* root = graph_.Find(graph_.rootId);
    if (root->kind != Object::Kind::Class || ShortName(graph_.ClassOf(*root).name) != "Data")
      return Error{"root object is " + DescribeObject(*root) + ", not a Data"};
    Level level;
    // The root stays on the path for the whole walk, so a reference back to it from either member
    // is reported as a cycle.
    path_.push_back(root->id);
    if (!Contents(*root, level) || !Positions(*root, level)) return Error{error_};
    // Compared last, so that a fault inside either array is reported in preference to a mismatch
    // of lengths.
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
  // Ids of the objects entered between the root and the current value, outermost first. Successful
  // steps pop what they pushed; failing ones may leave it, as the walk is over.
  std::vector<int32_t>& path_;
  // Parallel to Graph::classes, so Object::info indexes both.
  std::vector<Shape>& shapes_;
  std::string error_;

  // Returns false so that a check can store its message and fail in one return statement.
  [[gnu::noinline, gnu::cold]] bool Fail(std::string message) {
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

  // The failures, out of line so that the paths that succeed stay small.
  [[gnu::noinline, gnu::cold]] bool ExpectedObject(const Where& where, const Value& v) {
    return Fail(where.Text() + ": expected an object, found " + Describe(v));
  }
  [[gnu::noinline, gnu::cold]] bool Cycle(const Where& where, int32_t id) {
    return Fail(where.Text() + ": object " + std::to_string(id) + " refers back to itself (a cycle)");
  }
  [[gnu::noinline, gnu::cold]] bool NotArray(const Where& where, const Object& o) {
    return Fail(where.Text() + ": expected a one-dimensional array, found " +
                (o.kind == Object::Kind::Array ? "an array of rank " + std::to_string(graph_.ArrayOf(o).rank) : DescribeObject(o)));
  }
  // k counts stored values, where a run of nulls is one entry. It still equals the array index,
  // because the first null is the one reported and no run comes before it.
  [[gnu::noinline, gnu::cold]] bool NullElement(const Where& where, size_t k) {
    return Fail(where.At(int(k)).Text() + ": expected a value, found null");
  }
  [[gnu::noinline, gnu::cold]] bool WrongClass(const Where& where, const char* name, const Object& o) {
    return Fail(where.Text() + ": expected a " + name + " object, found " + DescribeObject(o));
  }
  // A reference to an object still being walked is reported as a cycle rather than as a wrong
  // type, for instance a V2 whose x refers to that same V2.
  [[gnu::noinline, gnu::cold]] bool WrongPrimitive(const Value& v, PrimitiveType type, const Where& where) {
    if (v.kind == Value::Kind::Reference && OnPath(v.id)) return Cycle(where, v.id);
    return Fail(where.Text() + ": expected " + PrimitiveTypeName(type) + ", found " + Describe(v));
  }
  [[gnu::noinline, gnu::cold]] bool NotColour(const Where& where, int32_t colour) {
    return Fail(where.Text() + ": " + std::to_string(colour) + " is not a BallColor");
  }
  [[gnu::noinline, gnu::cold]] bool NotFinite(const Where& where) {
    return Fail(where.Text() + ": position is not a finite number");
  }

  // Exact, case-sensitive match; with duplicate names the first one wins.
  int MemberIndex(const ClassInfo& info, std::string_view name) const {
    for (size_t i = 0; i < info.memberNames.size(); ++i)
      if (info.memberNames[i] == name) return int(i);
    return -1;
  }

  // Only for objects of kind Class, since info indexes another table for arrays. The returned
  // reference stays good because shapes_ keeps its size after construction.
  const Shape& ShapeOf(const Object& o) {
    Shape& shape = shapes_[o.info];
    if (shape.kind == -2) [[unlikely]]
      FindShape(o, shape);
    return shape;
  }

  // Once per class of the graph.
  [[gnu::noinline]] void FindShape(const Object& o, Shape& shape) const {
    const ClassInfo& info = graph_.ClassOf(o);
    std::string_view name = ShortName(info.name);
    // The short name decides, so "Game.BallColor" gets 1 too. Every outcome replaces -2, which is
    // what keeps the lookup from running again for this class.
    shape.kind = name == "BallColor" ? 1 : name == "V2" ? 2 : 0;
    if (shape.kind == 1) shape.first = MemberIndex(info, "value__");
    if (shape.kind == 2) {
      shape.first = MemberIndex(info, "x");
      shape.second = MemberIndex(info, "y");
    }
  }

  // The colour in a slot as the reference serializer writes it, a boxed BallColor, or a plain
  // Int32; false for anything else, which Colour then explains. A BallColor is never on the
  // path (it holds the root, a Data, and arrays), so no cycle needs looking for.
  bool PlainColour(const Value& v, int32_t& out) {
    int64_t colour = 0;
    if (v.kind == Value::Kind::Reference) {
      const Object& box = *graph_.Find(v.id);  // every reference was checked by the reader
      if (box.kind != Object::Kind::Class) return false;
      const Shape& shape = ShapeOf(box);
      if (shape.kind != 1 || shape.first < 0) return false;
      // Member values lie in declaration order from firstValue: with firstValue 40 and value__ as
      // member 0, this reads values[40].
      const Value& inner = graph_.values[box.firstValue + uint32_t(shape.first)];
      if (inner.kind != Value::Kind::Primitive || inner.primitive != PrimitiveType::Int32) return false;
      colour = inner.integer;
    } else if (v.kind == Value::Kind::Primitive && v.primitive == PrimitiveType::Int32) {
      colour = v.integer;
    } else {
      return false;
    }
    // Accepts -1 (empty slot) to 11, tested before narrowing to 32 bits.
    if (colour < kNullColor || colour >= kColorCount) return false;
    out = int32_t(colour);
    return true;
  }

  // The same for a position: a V2 of two finite Singles; never on the path either.
  bool PlainPoint(const Value& v, std::array<float, 2>& out) {
    if (v.kind != Value::Kind::Reference) return false;
    const Object& point = *graph_.Find(v.id);
    if (point.kind != Object::Kind::Class) return false;
    const Shape& shape = ShapeOf(point);
    if (shape.kind != 2 || shape.first < 0 || shape.second < 0) return false;
    const Value& x = graph_.values[point.firstValue + uint32_t(shape.first)];
    const Value& y = graph_.values[point.firstValue + uint32_t(shape.second)];
    if (x.kind != Value::Kind::Primitive || x.primitive != PrimitiveType::Single || y.kind != Value::Kind::Primitive ||
        y.primitive != PrimitiveType::Single)
      return false;
    // Written before the finite test, so out may hold a bad position when this returns false;
    // Positions then repeats the checks and reports it.
    out = {float(x.real), float(y.real)};
    return std::isfinite(out[0]) && std::isfinite(out[1]);
  }

  // A linear search is enough: the path is at most four deep (root, outer array, vial, box).
  bool OnPath(int32_t id) const { return std::find(path_.begin(), path_.end(), id) != path_.end(); }

  // Follows a reference to an object, refusing nulls, plain values and cycles.
  const Object* Deref(const Value& v, const Where& where) {
    if (v.kind != Value::Kind::Reference) {
      ExpectedObject(where, v);
      return nullptr;
    }
    // Tested before the caller looks at the object's type, so a loop is named as a cycle and not
    // as a wrong class.
    if (OnPath(v.id)) {
      Cycle(where, v.id);
      return nullptr;
    }
    return graph_.Find(v.id);
  }

  // A one-dimensional array; with nullsChecked, one whose null elements, refused in every array
  // of a level, the caller looks for itself (NoNulls) before it reports anything else.
  const Object* Array1(const Value& v, const Where& where, bool nullsChecked = true) {
    const Object* o = Deref(v, where);
    if (!o) return nullptr;
    // A jagged array also passes, as its own rank is 1.
    if (o->kind != Object::Kind::Array || graph_.ArrayOf(*o).rank != 1) {
      NotArray(where, *o);
      return nullptr;
    }
    if (nullsChecked && !NoNulls(*o, where)) return nullptr;
    return o;
  }

  bool NoNulls(const Object& array, const Where& where) {
    auto values = graph_.ValuesOf(array);
    for (size_t k = 0; k < values.size(); ++k)
      if (values[k].kind == Value::Kind::Null) return NullElement(where, k);
    return true;
  }

  // The kind must be one FindShape assigns: 1 for BallColor, 2 for V2. On success the class's
  // shape has been looked up, which lets Colour read shapes_ directly.
  const Object* ClassOfKind(const Value& v, int8_t kind, const char* name, const Where& where) {
    const Object* o = Deref(v, where);
    if (!o) return nullptr;
    if (o->kind != Object::Kind::Class || ShapeOf(*o).kind != kind) {
      WrongClass(where, name, *o);
      return nullptr;
    }
    return o;
  }

  [[gnu::noinline, gnu::cold]] bool MissingMember(const Object& o, const char* member, const Where& where) {
    return Fail(where.Text() + ": " + graph_.ClassOf(o).name + " has no member \"" + member + "\"");
  }

  bool Primitive(const Value& v, PrimitiveType type, const Where& where) {
    if (v.kind == Value::Kind::Primitive && v.primitive == type) return true;
    return WrongPrimitive(v, type, where);
  }

  // The explaining counterpart of PlainColour, run on slots that one turned down. The caller has
  // the vial on the path, so a slot that refers to its own vial is a cycle.
  bool Colour(const Value& v, const Where& where, int32_t& out) {
    if (v.kind == Value::Kind::Primitive) {
      if (!Primitive(v, PrimitiveType::Int32, where)) return false;
      out = int32_t(v.integer);
    } else {
      const Object* box = ClassOfKind(v, 1, "BallColor", where);
      if (!box) return false;
      int member = shapes_[box->info].first;
      if (member < 0) return MissingMember(*box, "value__", where);
      const Value& inner = graph_.ValuesOf(*box)[size_t(member)];
      if (inner.kind != Value::Kind::Primitive || inner.primitive != PrimitiveType::Int32) {
        path_.push_back(box->id);
        // Called for its message alone, as the test above has already failed. The box is on the
        // path meanwhile, so that a value__ pointing back to the box reads as a cycle.
        Primitive(inner, PrimitiveType::Int32, where.Member("value__"));
        path_.pop_back();
        return false;
      }
      out = int32_t(inner.integer);
    }
    if (out < kNullColor || out >= kColorCount)
      return NotColour(where, out);
    return true;
  }

  // The pointer goes into the graph's own values and is good as long as the graph is.
  const Value* RootMember(const Object& root, const char* name) {
    int index = MemberIndex(graph_.ClassOf(root), name);
    if (index < 0) {
      MissingMember(root, name, Where{"Data"});
      return nullptr;
    }
    return &graph_.ValuesOf(root)[size_t(index)];
  }

  bool Contents(const Object& root, Level& level) {
    const Value* member = RootMember(root, "vialContents");
    if (!member) return false;
    const Where where{"vialContents"};
    const Object* outer = Array1(*member, where);
    if (!outer) return false;
    auto vials = graph_.ValuesOf(*outer);
    // From here a vial entry that refers to the outer array is caught as a cycle.
    path_.push_back(outer->id);
    level.vialContents.resize(vials.size());
    for (size_t i = 0; i < vials.size(); ++i) {
      const Where at = where.At(int(i));
      // A vial's nulls are looked for only once one of its slots is not a plain colour, and
      // still reported before anything else about the vial.
      const Object* inner = Array1(vials[i], at, false);
      if (!inner) return false;
      auto slots = graph_.ValuesOf(*inner);
      // A vial referenced several times is charged each time. With a 1000-byte stream and one
      // 300-slot vial used four times, 100 remain after the third and the fourth is refused,
      // before any memory is taken for it.
      if (slots.size() > slotBudget_) {
        if (!NoNulls(*inner, at)) return false;
        return Fail("vialContents holds more slots than a stream of this size can describe");
      }
      slotBudget_ -= slots.size();
      auto& vial = level.vialContents[i];
      vial.resize(slots.size());
      bool nullsChecked = false;
      for (size_t j = 0; j < slots.size(); ++j) {
        if (PlainColour(slots[j], vial[j])) continue;
        // With a wrong class in slot 2 and a null in slot 5, the null is what gets reported. No
        // null slips by, since PlainColour refuses a null slot too.
        if (!nullsChecked && !NoNulls(*inner, at)) return false;
        nullsChecked = true;
        // Pushed only for the explaining path; the quick check does not consult the path.
        path_.push_back(inner->id);
        if (!Colour(slots[j], at.At(int(j)), vial[j])) return false;
        path_.pop_back();
      }
    }
    path_.pop_back();
    return true;
  }

  bool Positions(const Object& root, Level& level) {
    const Value* member = RootMember(root, "vialPositions");
    if (!member) return false;
    const Where where{"vialPositions"};
    // Nulls are refused here for the whole array at once, so a null point is reported before any
    // other fault in the points.
    const Object* array = Array1(*member, where);
    if (!array) return false;
    auto points = graph_.ValuesOf(*array);
    path_.push_back(array->id);
    level.vialPositions.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      if (PlainPoint(points[i], level.vialPositions[i])) continue;
      const Where at = where.At(int(i));
      const Object* point = ClassOfKind(points[i], 2, "V2", at);
      if (!point) return false;
      const Shape& shape = ShapeOf(*point);
      if (shape.first < 0) return MissingMember(*point, "x", at);
      if (shape.second < 0) return MissingMember(*point, "y", at);
      const Value& x = graph_.ValuesOf(*point)[size_t(shape.first)];
      const Value& y = graph_.ValuesOf(*point)[size_t(shape.second)];
      path_.push_back(point->id);
      // Stops at x, so when both members are wrong only x is reported.
      bool ok = Primitive(x, PrimitiveType::Single, at.Member("x")) && Primitive(y, PrimitiveType::Single, at.Member("y"));
      path_.pop_back();
      if (!ok) return false;
      level.vialPositions[i] = {float(x.real), float(y.real)};
      // A post at an infinite or undefined place cannot be shown; the stream is damaged.
      if (!std::isfinite(level.vialPositions[i][0]) || !std::isfinite(level.vialPositions[i][1]))
        return NotFinite(at);
    }
    path_.pop_back();
    return true;
  }
};

constexpr uint8_t kClassWithId = 1, kClassWithMembersAndTypes = 5, kBinaryArray = 7, kMemberReference = 9,
                  kMessageEnd = 11, kLibrary = 12;
// The same numbers as BinaryType::Class, BinaryType::Primitive, PrimitiveType::Int32 and
// PrimitiveType::Single.
constexpr uint8_t kClassType = 4, kPrimitiveType = 0, kInt32 = 8, kSingle = 11;
constexpr int32_t kLibraryId = 2;

// Writes the header of a one-dimensional array and no elements; the caller must follow it with
// exactly length element records.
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

Result<Level> ReadLevelThroughGraph(std::span<const uint8_t> bytes, LevelBuffers& buffers) {
  try {
    // Member types for class records that leave them out; without them the reader could not tell
    // how to decode those values.
    static constexpr KnownMember kKnown[] = {
        {"V2", "x", PrimitiveType::Single}, {"V2", "y", PrimitiveType::Single},
        {"BallColor", "value__", PrimitiveType::Int32}};
    std::string error;
    // Mapping starts only on a graph that was read in full, which the unchecked lookups in Mapper
    // depend on.
    if (!ReadGraphInto(bytes, kKnown, buffers.graph, buffers.read, error)) return Error{error};
    return Mapper(buffers.graph, bytes.size(), buffers).Run();
  } catch (const std::bad_alloc&) {
    return Error{"out of memory while reading the level"};
  }
}

Result<Level> ReadLevel(std::span<const uint8_t> bytes, LevelBuffers& buffers) {
  // The direct path may fill part of its Level before it declines, so it gets one of its own that
  // is then dropped.
  if (Level level; ReadLevelFast(bytes, level)) return level;
  return ReadLevelThroughGraph(bytes, buffers);
}

Result<Level> ReadLevel(std::span<const uint8_t> bytes) {
  // Files as the serializer writes them need no graph, and no buffers.
  if (Level level; ReadLevelFast(bytes, level)) return level;
  // Level files are read one after another; their graphs reuse one thread's memory.
  thread_local LevelBuffers buffers;
  // The level holds copies and nothing that points into the buffers, so they can be released below
  // before it is returned.
  Result<Level> level = ReadLevelThroughGraph(bytes, buffers);
  // A huge stream should not pin its memory for the rest of the run.
  if (bytes.size() > (size_t(1) << 20)) buffers = LevelBuffers{};
  return level;
}

std::vector<uint8_t> WriteLevel(const Level& level) {
  // The point loop runs to the number of vials and indexes vialPositions with it, hence the equal
  // lengths.
  assert(level.vialContents.size() == level.vialPositions.size() &&
         "give every post a position: vialContents and vialPositions must have the same length");
  const size_t n = level.vialContents.size();
  ByteWriter w;
  // Ids as the reference serializer hands them out: root, library, the two arrays, the vials,
  // the points, then negative ids for the boxed colours.
  w.U8(0);
  // Root id, header id, then version 1.0. The root id must match the id of the Data record below,
  // and ReadLevelFast declines any other version.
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
  // Both type bytes come first, then the class name and library of each member in the same order.
  w.U8(kClassType);
  w.U8(kClassType);
  w.String("BallColor[][]");
  w.I32(kLibraryId);
  w.String("V2[]");
  w.I32(kLibraryId);
  // The library of Data itself, after the two that belong to its members.
  w.I32(kLibraryId);
  // The members are references to arrays 3 and 4, which follow later in the stream.
  w.U8(kMemberReference);
  w.I32(3);
  w.U8(kMemberReference);
  w.I32(4);

  // Ids 1 to 4 are taken by the root, the library and the two arrays. With two posts the vials get
  // 5 and 6 and the points 7 and 8.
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

  // Box ids count down from just past the last point's id, negated: with two posts, from -9.
  // ReadLevelFast relies on them falling.
  int32_t nextBox = -(firstPoint + int32_t(n));
  // Id of the box that carries the class description; 0 means none yet, which no box id can equal.
  // It outlives each vial, so if the first vial is empty a later one writes the description.
  int32_t colorMetadata = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto& vial = level.vialContents[i];
    ArrayHeader(w, firstVial + int32_t(i), false, vial.size(), "BallColor");
    // Empty slots are boxed as -1 like any colour; a null element would be refused on reading.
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
        // Later boxes name the first one's id in place of repeating the description.
        w.U8(kClassWithId);
        w.I32(nextBox--);
        w.I32(colorMetadata);
      }
      w.I32(colour);
    }
  }

  // Same scheme as the colours: the first point describes V2, the others refer to it by
  // firstPoint. The order must follow the references in array 4.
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
  // Required even when there are no posts, as ReadLevelFast accepts a stream only if it ends in
  // this record.
  w.U8(kMessageEnd);
  return w.Take();
}

}  // namespace rp::nrbf
