/*
 * Checks which level a number leads to: its own asset, a random earlier one, a substitute when its
 * stream does not read, or the built-in level. Each test has the fixture write a small pack to a
 * temporary directory and may add or damage files there before the game starts. The tests then
 * read records straight from the game, or start a level and look at the log and the pools.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/run/level_run.h"
#include "game/ui/registry.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using testing::GameHarness;
using testing::HarnessOptions;

// Level n of the test pack sits its first post at x = n, so a record tells which level it is.
rp::nrbf::Level Numbered(int n) {
  auto l = testing::ThreePosts({0, 3, 0, 3}, {3, 0, 3, 0});
  l.vialPositions[0] = {static_cast<float>(n), 0};
  return l;
}

class CatalogueTest : public ::testing::Test {
 protected:
  // Declared before the harness, so it is destroyed after it and the files outlast the game.
  rp::testing::TempDir assets;
  std::unique_ptr<GameHarness> h;
  void Start(int levels, std::function<void(const std::filesystem::path&)> extra = {}) {
    testing::WriteLevelPack(assets.Path(), levels, Numbered);
    if (extra) extra(assets.Path());
    HarnessOptions o;
    o.assetsDir = assets.Path();
    h = std::make_unique<GameHarness>(o);
    ASSERT_TRUE(h->ok());
  }
  // An absent record gives -1, which matches no level, as the pack numbers from 1.
  float LevelOf(const std::optional<Data>& d) { return d ? d->vialPositions.at(0)->x : -1; }
};

TEST_F(CatalogueTest, LevelsBelowTheCountLoadTheirOwnAssetAndTheRestARandomEarlierOne) {
  Start(20);
  Game& g = h->game();
  EXPECT_EQ(g.Levels().levelCount(), 20);
  for (int n = 1; n < 20; ++n) EXPECT_EQ(LevelOf(g.GetData(n)), n);
  std::set<int> seen;
  for (int i = 0; i < 400; ++i) {
    // Asks for 20, 21 and 22 in turn: the count itself and two numbers past it. With 19 equally
    // likely levels, 400 draws would almost surely show each one.
    int got = static_cast<int>(LevelOf(g.GetData(20 + i % 3)));
    ASSERT_GE(got, 1);
    ASSERT_LE(got, 19);  // never the count itself
    seen.insert(got);
  }
  EXPECT_EQ(seen.size(), 19u);
}

TEST_F(CatalogueTest, EveryTextAssetWhoseNameBeginsWithDataCounts) {
  Start(3, [](const std::filesystem::path& dir) {
    for (const char* name : {"datafoo.txt", "data.bytes", "Data9.bytes", "dat.bytes", "mydata1.bytes"})
      std::ofstream(dir / name) << "x";
  });
  // data1..data3, "datafoo" and "data" count; "Data9", "dat" and "mydata1" do not.
  EXPECT_EQ(h->game().Levels().levelCount(), 5);
}

TEST_F(CatalogueTest, AStreamThatDoesNotReadIsLoggedAndAnotherLevelIsPlayed) {
  Start(4, [](const std::filesystem::path& dir) {
    // Truncating replaces the good level 2 already written.
    std::ofstream(dir / "levels" / "data2.bytes", std::ios::binary | std::ios::trunc) << "not a level";
  });
  // Drops what start-up logged, so the message found below comes from this read.
  h->log().Clear();
  EXPECT_FALSE(h->game().GetData(2).has_value());
  EXPECT_TRUE(h->log().ContainsPrefix("error deserializing: "));
  Util::Int("level", 2);
  h->game().StartLevel();
  EXPECT_TRUE(h->log().ContainsPrefix("level 2 could not be loaded; playing level "));
  EXPECT_EQ(Post::pool.size(), 3u);
  // The label still shows the stored number.
  EXPECT_EQ(h->game().Ui().texts().at("level#").front()->text, "level 2");
}

TEST_F(CatalogueTest, WhenNoLevelCanBeReadTheBuiltInLevelKeepsTheGameGoing) {
  Start(0, [](const std::filesystem::path& dir) { std::ofstream(dir / "levels" / "data1.bytes") << "broken"; });
  EXPECT_TRUE(h->log().Contains("no level of the pack could be loaded; playing the built-in level"));
  EXPECT_EQ(Post::pool.size(), 3u);
  EXPECT_EQ(Hoop::pool.size(), 8u);
}

TEST_F(CatalogueTest, ToNextLevelCountsUpFromTheDefaultAndConversionsKeepOrder) {
  Start(5);
  EXPECT_FALSE(Util::Settings().HasKey("level"));
  h->game().ToNextLevel();
  // The fallback is 1, so reading 2 shows that a value was really stored.
  EXPECT_EQ(Util::GInt("level", 1), 2);
  EXPECT_TRUE(Game::ToVector2(std::vector<std::shared_ptr<V2>>{}).empty());
  auto v2 = Game::ToV2(std::vector<glm::vec2>{{1, 2}, {3, 4}});
  auto back = Game::ToVector2(v2);
  EXPECT_EQ(back, (std::vector<glm::vec2>{{1, 2}, {3, 4}}));
  // Compares pointers: each element is its own object.
  EXPECT_NE(v2[0], v2[1]);
}

}  // namespace
}  // namespace game
