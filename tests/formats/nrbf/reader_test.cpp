// Malformed streams: every one must end in an error value that says what is wrong.
#include "formats/nrbf/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "formats/nrbf/level.h"
#include "formats/nrbf/writer.h"
#include "tests/support/fixtures.h"

namespace rp::nrbf {
namespace {

using Bytes = std::vector<uint8_t>;

// Takes ints so that byte values such as 0xff can be listed without casts. Each is cut to its low
// eight bits, so a value outside 0 to 255 would wrap silently; wider fields go through I32.
Bytes B(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(uint8_t(v));
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Adds neither a length prefix nor a terminating zero, so callers write the prefix into the
// literal, as in "\x04" "Data". That literal is split because D and a are hex digits and would
// otherwise be read as part of the escape.
Bytes Str(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Replaces the first occurrence of `from`; a pattern that is not there fails the test.
Bytes Patch(Bytes bytes, const Bytes& from, const Bytes& to) {
  // `bytes` is the function's own copy, so one valid stream can be patched again and again. Only
  // the first match changes, which matters for short patterns such as Ref(3) that may occur more
  // than once.
  auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  // EXPECT rather than ASSERT, because ASSERT needs a function returning void. The test is marked
  // failed and the bytes go back unchanged.
  EXPECT_NE(it, bytes.end()) << "patch pattern not found";
  if (it == bytes.end()) return bytes;
  // The position is kept as an offset because the erase invalidates `it`. The replacement may be
  // longer or shorter than the pattern, or empty to delete it.
  size_t at = size_t(it - bytes.begin());
  bytes.erase(it, it + std::ptrdiff_t(from.size()));
  bytes.insert(bytes.begin() + std::ptrdiff_t(at), to.begin(), to.end());
  return bytes;
}

// Two posts, ids: root 1, library 2, arrays 3 and 4, vials 5 and 6, points 7 and 8, colours -9...
Bytes Small() { return WriteLevel({{{-1, 0}, {1, 0}}, {{-1.5f, 0.f}, {1.5f, 0.f}}}); }

// Seventeen bytes: record type 0, the root id, a header id of -1, then version 1.0, each number in
// four little-endian bytes. The root id is written as one byte plus three zeros, so it must stay
// within 0 to 255. A library record straight after it has its name at 17 + 1 + 4 = 22, the offset
// one of the cases below expects.
Bytes Header(int root = 1) { return Cat({B({0}), B({root, 0, 0, 0}), B({0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0, 0, 0, 0, 0})}); }

Bytes I32(int32_t v) {
  ByteWriter w;
  w.I32(v);
  return w.Take();
}

// A reference is record type 9 followed by the id of the object it points to, five bytes in all.
Bytes Ref(int32_t id) { return Cat({B({9}), I32(id)}); }

TEST(Reader, EveryTruncationOfAFixtureIsAnError) {
  for (const char* name : {"three-vials.bin", "mixed-capacities.bin"}) {
    Bytes bytes = testing::ReadBytes(testing::NrbfFixtureDir() / name);
    ASSERT_FALSE(bytes.empty()) << name;
    // Stops one byte short of the full size, since the whole file is not a truncation. The first
    // pass, n = 0, is the empty stream.
    for (size_t n = 0; n < bytes.size(); ++n) {
      auto level = ReadLevel(std::span(bytes.data(), n));
      ASSERT_FALSE(level.ok()) << name << " cut at " << n;
      EXPECT_FALSE(level.error().empty());
    }
  }
}

TEST(Reader, MalformedStreamsGiveAPreciseError) {
  const Bytes small = Small();
  Bytes noEnd = small;
  // The last byte of a written level is its end record, 11. Overwriting it leaves all that comes
  // before intact, so the reader must get to the very end before it meets the bad type.
  noEnd.back() = 0x1F;
  Bytes methodCall = small;
  methodCall.back() = 21;
  // Record 7, id 5, a single-dimension array of rank 1 and length 2. The length is the last four
  // bytes, which is why two cases below repeat the first ten and append -3 or INT32_MAX.
  const Bytes vial5 = B({7, 5, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0});

  // Arrays nested inline far deeper than any real level.
  Bytes deep = Header();
  // Each pass opens a one-element array whose element is the array of the next pass. The null and
  // the end record after the loop complete the stream, so depth is the only thing left to refuse:
  // 200 levels against a limit of 64.
  for (int i = 0; i < 200; ++i) deep = Cat({deep, B({16}), I32(i + 1), I32(1)});
  deep.push_back(10);
  deep.push_back(11);

  // Many vials that all share one large vial: a small stream describing a huge level.
  Bytes shared = Cat({Header(), B({12, 2, 0, 0, 0}), Str("\x01L"), B({3}), I32(1), Str("\x04" "Data"), I32(2),
                      Str("\x0cvialContents"), Str("\x0dvialPositions"), I32(2), Ref(3), Ref(4),
                      B({16}), I32(3), I32(20000)});
  // Appends in place, because Cat would copy the growing stream on every pass.
  for (int i = 0; i < 20000; ++i) {
    Bytes ref = Ref(5);
    shared.insert(shared.end(), ref.begin(), ref.end());
  }
  // Object 5 holds 5000 Int32 zeros, which is 20000 bytes, and 20000 references point to it. About
  // 120 KB of stream thus describes 20000 * 5000 = 100 million slots.
  shared = Cat({shared, B({15}), I32(5), I32(5000), B({8}), Bytes(20000, 0), B({16}), I32(4), I32(0), B({11})});

  struct Case {
    const char* name;
    Bytes bytes;
    // Matched as a substring, so a case can leave out offsets or wording that it does not depend
    // on.
    const char* message;
  } cases[] = {
      {"empty", {}, "truncated stream: header record at offset 0 needs 1 bytes, 0 left"},
      {"not a header", B({12, 0, 0}), "stream does not start with a header record (found record type 12)"},
      {"version 2.0", Patch(small, B({1, 0, 0, 0, 0, 0, 0, 0, 12}), B({2, 0, 0, 0, 0, 0, 0, 0, 12})), "unsupported stream version 2.0"},
      {"unknown record", noEnd, "unknown record type 31 at offset"},
      {"remote call record", methodCall, "unsupported record type 21"},
      {"string past the end", Patch(small, B({0x40, 'L'}), B({0xff, 0xff, 0xff, 0xff, 0x07, 'L'})),
       "library name at offset 22 is 2147483647 bytes long"},
      {"member count past the end", Patch(small, Cat({Str("\x04" "Data"), I32(2)}), Cat({Str("\x04" "Data"), I32(INT32_MAX)})),
       "member count 2147483647 of class at offset 87 exceeds"},
      {"negative length", Patch(small, vial5, Cat({B({7, 5, 0, 0, 0, 0, 1, 0, 0, 0}), I32(-3)})), "array length at offset"},
      {"primitive array past the end", Cat({Header(), B({15}), I32(1), I32(1000000), B({8}), I32(0), B({11})}),
       "of 1000000 Int32 values needs 4000000 bytes, 5 left"},
      {"elements past the end", Patch(small, vial5, Cat({B({7, 5, 0, 0, 0, 0, 1, 0, 0, 0}), I32(INT32_MAX)})), "message end record at offset"},
      {"array larger than 2^31", Cat({Header(), B({7}), I32(1), B({2}), I32(2), I32(65536), I32(65536), B({0, 8}), B({11})}),
       "more than 2^31 elements"},
      {"reference to nothing", Patch(small, Ref(5), Ref(99)), "to missing object 99"},
      {"root missing", Patch(small, B({0, 1, 0, 0, 0}), B({0, 77, 0, 0, 0})), "root object 77 is not in the stream"},
      {"self-referencing vial", Patch(small, Ref(5), Ref(3)), "vialContents[0]: object 3 refers back to itself (a cycle)"},
      {"root refers to itself", Patch(small, Ref(3), Ref(1)), "vialContents: object 1 refers back to itself (a cycle)"},
      {"duplicate id", Patch(small, B({7, 6, 0, 0, 0}), B({7, 5, 0, 0, 0})), "duplicate object id 5"},
      {"unknown metadata", Patch(small, Cat({B({1}), I32(-10), I32(-9)}), Cat({B({1}), I32(-10), I32(85)})),
       "reuses the metadata of unknown class object 85"},
      {"unknown library", Patch(small, Cat({I32(2), I32(2), Ref(3)}), Cat({I32(2), I32(7), Ref(3)})), "names unknown library 7"},
      {"null run past the array", Patch(small, Cat({Ref(5), Ref(6)}), B({13, 3})), "null run of 3 overruns the 2 elements left"},
      {"null run in a member", Patch(small, Ref(3), B({13, 1})), "null run record at offset"},
      {"reference outside any object", Cat({Bytes(small.begin(), small.end() - 1), Ref(1), B({11})}), "reference record at offset"},
      {"nested too deep", deep, "objects nested deeper than 64 levels"},
      {"root not a Data", Patch(small, Str("\x04" "Data"), Str("\x04" "Date")), "root object is a Date object, not a Data"},
      {"root a string", Cat({Header(), B({6}), I32(1), Str("\x02hi"), B({11})}), "root object is a string, not a Data"},
      {"missing member", Patch(small, Str("vialPositions"), Str("vialPosition_")), "Data: Data has no member \"vialPositions\""},
      {"null vial", Patch(small, Ref(5), B({10})), "vialContents[0]: expected a value, found null"},
      {"points are arrays", Patch(small, Ref(4), Ref(3)), "vialPositions[0]: expected a V2 object, found an array"},
      {"x is an Int32", Patch(small, B({1, 'x', 1, 'y', 0, 0, 11, 11}), B({1, 'x', 1, 'y', 0, 0, 8, 11})),
       "vialPositions[0].x: expected Single, found a Int32 value"},
      {"position not a number", WriteLevel({{{0}}, {{0.f, std::nanf("")}}}), "vialPositions[0]: position is not a finite number"},
      {"colour out of range", WriteLevel({{{12}}, {{0.f, 0.f}}}), "vialContents[0][0]: 12 is not a BallColor"},
      {"fewer positions than posts", Patch(Patch(small, B({7, 4, 0, 0, 0, 0, 1, 0, 0, 0, 2}), B({7, 4, 0, 0, 0, 0, 1, 0, 0, 0, 1})), Ref(8), {}),
       "Data has 2 vialContents but 1 vialPositions"},
      {"shared vials multiply", shared, "more slots than a stream of this size can describe"},
  };
  for (const Case& c : cases) {
    auto level = ReadLevel(c.bytes);
    // A stream that is accepted has no error to compare, so this ends the test. A wrong message
    // below is only recorded, and the remaining cases still run.
    ASSERT_FALSE(level.ok()) << c.name;
    EXPECT_NE(level.error().find(c.message), std::string::npos) << c.name << ": " << level.error();
  }
}

TEST(Reader, LongRunsOfLibraryRecordsDoNotExhaustTheStack) {
  Bytes bytes = Cat({Header(), B({16}), I32(1), I32(1)});
  for (int i = 0; i < 200000; ++i) {
    // The records sit between the array's header and its only element, the null added after the
    // loop. Ids start at 10 to keep clear of the array's id 1. A reader that recursed once per
    // library record would need 200000 stack frames here.
    Bytes library = Cat({B({12}), I32(i + 10), Str("\x01L")});
    bytes.insert(bytes.end(), library.begin(), library.end());
  }
  bytes.push_back(10);
  bytes.push_back(11);
  // ReadGraph rather than ReadLevel, because this stream is valid but its root is an array and not
  // a Data.
  auto graph = ReadGraph(bytes);
  ASSERT_TRUE(graph.ok()) << graph.error();
  EXPECT_EQ(graph.value().libraries.size(), 200000u);
}

// One-byte null records, a million of them: the graph holds them as one run, so the reader's
// memory stays a small multiple of the stream rather than sixteen bytes and more per byte read.
TEST(Reader, AStreamOfNullRecordsIsHeldAsOneRun) {
  const int n = 1000000;
  // Then one more null and runs of 5 and 7, the two null-multiple records.
  Bytes bytes = Cat({Header(), B({16}), I32(1), I32(n + 1 + 5 + 7), Bytes(n, 10), B({10, 13, 5, 14}), I32(7), B({11})});
  auto graph = ReadGraph(bytes);
  ASSERT_TRUE(graph.ok()) << graph.error();
  const Graph& g = graph.value();
  ASSERT_EQ(g.objects.size(), 1u);
  // The array has 1000013 elements but one stored value: the single nulls, the run of 5 with its
  // one-byte count and the run of 7 with its four-byte count all merge.
  ASSERT_EQ(g.objects[0].valueCount, 1u);
  EXPECT_EQ(g.values[g.objects[0].firstValue].nullCount, uint32_t(n + 1 + 5 + 7));
  // The bound leaves room for a few extra entries but not for one per null record.
  EXPECT_LE(g.values.size(), 4u);
}

}  // namespace
}  // namespace rp::nrbf
