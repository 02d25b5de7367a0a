/*
 * Checks the level reader and writer against stored fixtures and against each other. Every .bin
 * stream needs a .json of the same name holding the expected level; the stream must read to it and
 * be reproduced by the writer. A few edge shapes are then written and read back.
 */
#include "formats/nrbf/level.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/fixtures.h"

namespace rp::nrbf {
namespace {

std::vector<std::filesystem::path> FixtureStreams() {
  std::vector<std::filesystem::path> out;
  for (const auto& entry : std::filesystem::directory_iterator(testing::NrbfFixtureDir()))
    if (entry.path().extension() == ".bin") out.push_back(entry.path());
  // Directory order is unspecified; sorting keeps the order of failures the same from run to run.
  std::sort(out.begin(), out.end());
  return out;
}

Level FromJson(const nlohmann::json& j) {
  Level level;
  // at throws on a missing key, so a damaged JSON fails the test instead of giving an empty level.
  for (const auto& vial : j.at("vialContents")) level.vialContents.push_back(vial.get<std::vector<int32_t>>());
  for (const auto& p : j.at("vialPositions")) level.vialPositions.push_back({p[0].get<float>(), p[1].get<float>()});
  return level;
}

TEST(Level, EveryFixtureReadsToItsJson) {
  auto streams = FixtureStreams();
  ASSERT_GE(streams.size(), 2u) << "fixtures not found under " << testing::NrbfFixtureDir();
  for (const auto& path : streams) {
    SCOPED_TRACE(path.filename().string());
    std::ifstream json(std::filesystem::path(path).replace_extension(".json"));
    Level expected = FromJson(nlohmann::json::parse(json));
    auto bytes = testing::ReadBytes(path);
    auto level = ReadLevel(bytes);
    ASSERT_TRUE(level.ok()) << level.error();
    EXPECT_EQ(level.value(), expected);
    // Written the reference's way, the same level must come out byte for byte as the reference wrote it.
    EXPECT_EQ(WriteLevel(level.value()), bytes);
  }
}

TEST(Level, WriterRoundTripsEdgeShapes) {
  // No posts at all, one post without slots, and posts of unequal length that include the end
  // colours -1 and 11.
  const Level cases[] = {
      {},
      {{{}}, {{0.f, 0.f}}},
      {{{-1, -1, 11}, {0}, {-1, -1, -1, -1, -1}}, {{-3.5f, 2.9f}, {1e-7f, -0.f}, {3.5f, -3.9f}}},
  };
  for (const Level& level : cases) {
    auto back = ReadLevel(WriteLevel(level));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value(), level);
  }
}

}  // namespace
}  // namespace rp::nrbf
