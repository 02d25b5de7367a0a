/*
 * Holds the direct level reader to the general one: for each stream both must give the same
 * answer, and the direct path must be taken exactly when the test expects it. The first test runs
 * over the fixture and asset directories; the second patches a small written level, with Le and
 * Cat spelling out the byte patterns that Replace swaps.
 */
#include "formats/nrbf/level_fast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

#include "tests/support/fixtures.h"
#include "tests/support/level_compare.h"

namespace rp::nrbf {
namespace {

// Copies the value as it lies in memory, so the bytes come out low first on a little-endian
// machine: Le(-9) is F7 FF FF FF.
std::vector<uint8_t> Le(int32_t v) {
  std::vector<uint8_t> b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

// Replaces the first run of `from` with `to`; the test fails if the stream lacks it.
std::vector<uint8_t> Replace(std::vector<uint8_t> bytes, const std::vector<uint8_t>& from, const std::vector<uint8_t>& to) {
  auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  EXPECT_NE(at, bytes.end()) << "pattern not in the stream";
  // EXPECT lets the function go on, as ASSERT cannot be used where a value is returned; a miss
  // hands the bytes back unchanged.
  if (at == bytes.end()) return bytes;
  at = bytes.erase(at, at + std::ptrdiff_t(from.size()));
  bytes.insert(at, to.begin(), to.end());
  return bytes;
}

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(LevelFast, EveryShippedAndSharedFileTakesTheDirectPathToTheSameLevel) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(testing::NrbfFixtureDir()))
    if (entry.path().extension() == ".bin") files.push_back(entry.path());
  for (const auto& entry : std::filesystem::directory_iterator(testing::SourceDir() / "assets" / "levels"))
    if (entry.path().extension() == ".bytes") files.push_back(entry.path());
  // Without a lower bound, empty directories would let the loop pass without checking a single
  // file.
  ASSERT_GE(files.size(), 100u) << "fixtures or pack not found";
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    auto bytes = testing::ReadBytes(path);
    bool direct = false;
    EXPECT_TRUE(testing::SameAsGeneralReader(bytes, &direct));
    EXPECT_TRUE(direct);
  }
}

// Two posts of two slots: ids 1 root, 3 and 4 the arrays, 5 and 6 the vials, 7 and 8 the points,
// -9 to -12 the boxed colours.
Level Small() { return {{{0, 1}, {-1, 2}}, {{1.f, 2.f}, {3.f, 4.f}}}; }

TEST(LevelFast, DeparturesFromTheSerializersShapeGetTheGeneralReadersAnswer) {
  const auto base = WriteLevel(Small());
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;
    bool direct;  // whether the direct path may answer
  };
  // Patterns take the tag byte together with the id to pick out one record: sharing a vial turns
  // 09 06 00 00 00 into 09 05 00 00 00, and the second post then refers to id 5, the first post's
  // vial. The 12 before vialC is the length of the member's name, which the renamed member keeps.
  const Case cases[] = {
      {"as written", [&] { return base; }, true},
      {"empty level", [] { return WriteLevel({}); }, true},
      {"an empty post", [] { return WriteLevel({{{}, {3}}, {{0.f, 0.f}, {1.f, 1.f}}}); }, true},
      {"bytes after the end record", [&] { return Cat(base, {0xFF, 0x00}); }, true},
      {"colour past the last", [] { return WriteLevel({{{12}}, {{0.f, 0.f}}}); }, false},
      {"colour below Null", [] { return WriteLevel({{{-2}}, {{0.f, 0.f}}}); }, false},
      {"NaN position", [&] { return WriteLevel({{{0}}, {{nan, 0.f}}}); }, false},
      {"infinite position", [&] { return WriteLevel({{{0}}, {{0.f, -inf}}}); }, false},
      {"truncated by one byte", [&] { return std::vector<uint8_t>(base.begin(), base.end() - 1); }, false},
      {"a null in place of the end record", [&] { auto b = base; b.back() = 10; return b; }, false},
      {"duplicate box id", [&] { return Replace(base, Cat({1}, Le(-10)), Cat({1}, Le(-9))); }, false},
      {"box reuses the point class", [&] { return Replace(base, Cat(Le(-10), Le(-9)), Cat(Le(-10), Le(7))); }, false},
      {"both posts share one vial", [&] { return Replace(base, Cat({9}, Le(6)), Cat({9}, Le(5))); }, false},
      {"reference to a missing vial", [&] { return Replace(base, Cat({9}, Le(6)), Cat({9}, Le(60))); }, false},
      {"more points than posts", [&] { return Replace(base, Cat(Cat({7}, Le(4)), Cat({0}, Cat(Le(1), Le(2)))), Cat(Cat({7}, Le(4)), Cat({0}, Cat(Le(1), Le(3))))); }, false},
      {"root id not the Data", [&] { return Replace(base, Cat({0}, Le(1)), Cat({0}, Le(3))); }, false},
      {"version 1.1", [&] { return Replace(base, Cat(Le(1), Le(0)), Cat(Le(1), Le(1))); }, false},
      {"unknown library", [&] { return Replace(base, Cat({12}, Le(2)), Cat({12}, Le(5))); }, false},
      {"a member renamed", [&] { return Replace(base, {12, 'v', 'i', 'a', 'l', 'C'}, {12, 'v', 'i', 'a', 'l', 'X'}); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built inside the trace, so a pattern that Replace cannot find is reported under its case.
    auto bytes = c.bytes();
    bool direct = false;
    EXPECT_TRUE(testing::SameAsGeneralReader(bytes, &direct));
    // A case marked false fails if the direct path answers, even when the answer agrees.
    if (c.direct) EXPECT_TRUE(direct);
    else EXPECT_FALSE(direct);
  }
}

}  // namespace
}  // namespace rp::nrbf
