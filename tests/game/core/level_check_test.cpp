#include <gtest/gtest.h>

#include "engine/mesh/mesh_filter.h"
#include "game/core/level_check.h"
#include "game/moves/move_controller.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using testing::GameHarness;
using testing::HarnessOptions;

rp::nrbf::Level Playable() { return testing::ThreePosts({-1, 0, 3, 0}, {3, 0, 3, 0}); }

// Vertices of every mesh under the posts: what a post's height costs the board.
size_t PostVertices() {
  size_t n = 0;
  for (const auto& p : Post::pool)
    for (auto* f : p->go->GetComponentsInChildren<rp::MeshFilter>())
      if (f->mesh) n += f->mesh->vertexCount();
  return n;
}

struct OddRecord {
  const char* what;
  rp::nrbf::Level level;
  std::string line;    // the one line that says what became of it
  int levelAfter;      // the stored level once the board is up
  bool prefix = false; // the line begins so; the rest is the reader's
};

std::vector<OddRecord> OddRecords() {
  std::vector<OddRecord> cases;
  {
    auto l = Playable();
    l.vialContents.push_back({});
    l.vialPositions.push_back({3.3f, 0});
    cases.push_back({"capacity 0", l, "level 1: post 3 has capacity 0; left out", 1});
  }
  for (int capacity : {17, 2000}) {
    auto l = Playable();
    l.vialContents[2] = std::vector<int32_t>(size_t(capacity), -1);
    cases.push_back({"tall post", l, "level 1: post 2 has capacity " + std::to_string(capacity) + " (1 to 16 allowed); refused", 1});
  }
  {
    rp::nrbf::Level l;
    for (int i = 0; i < 400; ++i) {
      l.vialContents.push_back({-1, -1, 0, 3});
      l.vialPositions.push_back({float(i % 20) * 1.6f - 16, float(i / 20) * 2.2f - 20});
    }
    cases.push_back({"400 posts", l, "level 1 has 400 posts, more than the 64 a screen shows; refused", 1});
  }
  cases.push_back({"no hoops", testing::ThreePosts({-1, -1, -1, -1}, {-1, -1, -1, -1}),
                   "level 1 has nothing to sort; moving on to level 2", 2});
  cases.push_back({"no positions", rp::nrbf::Level{}, "level 1 has nothing to sort; moving on to level 2", 2});
  // The level reader itself turns such a record down, as it does any damaged file.
  cases.push_back({"colour out of range", testing::ThreePosts({-1, 0, 12, 0}, {3, 0, 3, 0}), "error deserializing: ", 1, true});
  return cases;
}

// Level 1 is the odd record; the rest of the pack is sound.
TEST(OddLevelRecords, EachIsRefusedOrMendedWithOneLineAndTheGameStaysPlayable) {
  size_t soundVertices = 0;
  {
    rp::testing::TempDir assets;
    testing::WriteLevelPack(assets.Path(), 4, [](int) { return Playable(); });
    HarnessOptions o;
    o.assetsDir = assets.Path();
    o.level = 1;
    GameHarness h(o);
    ASSERT_TRUE(h.ok());
    soundVertices = PostVertices();
  }
  ASSERT_GT(soundVertices, 0u);

  for (auto& c : OddRecords()) {
    SCOPED_TRACE(c.what);
    rp::testing::TempDir assets;
    testing::WriteLevelPack(assets.Path(), 4, [&](int n) { return n == 1 ? c.level : Playable(); });
    HarnessOptions o;
    o.assetsDir = assets.Path();
    o.level = 1;
    GameHarness h(o);
    ASSERT_TRUE(h.ok());
    int lines = 0;
    for (const auto& l : h.log().Lines()) lines += c.prefix ? l.rfind(c.line, 0) == 0 : l == c.line;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(h.Stored("level", 0), c.levelAfter);

    // Never a post taller than the screen holds, so the meshes stay the size of a sound board's
    // posts: capacity 16 at most is four times the pack's capacity 4.
    ASSERT_FALSE(Post::pool.empty());
    for (const auto& p : Post::pool) EXPECT_LE(p->capacity, kMaxCapacity);
    EXPECT_LE(Post::pool.size(), size_t(kMaxPosts));
    EXPECT_LE(PostVertices(), soundVertices * 4);

    // Playable: not solved, and a move goes through.
    h.Frames(2);
    EXPECT_FALSE(h.game().Moves().completed());
    int from = -1, to = -1;
    for (int i = 0; i < int(Post::pool.size()); ++i) {
      if (from < 0 && !Post::pool[size_t(i)]->hoops.empty()) from = i;
      else if (to < 0 && !Post::pool[size_t(i)]->Full()) to = i;
    }
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    EXPECT_TRUE(h.driver().PlayMove(from, to, false));
  }
}

// The record whose post of capacity 0 leaves two full posts of mixed colours: the game says so and
// moves on, as the level tool reports it.
TEST(OddLevelRecords, ARecordWithNoLegalMoveFromItsStartIsPassedOverWithALine) {
  rp::nrbf::Level stuck;
  stuck.vialContents = {{0, 3}, {3, 0}, {}};
  stuck.vialPositions = {{-1.65f, 0}, {0, 0}, {1.65f, 0}};
  rp::testing::TempDir assets;
  testing::WriteLevelPack(assets.Path(), 4, [&](int n) { return n == 1 ? stuck : Playable(); });
  HarnessOptions o;
  o.assetsDir = assets.Path();
  o.level = 1;
  GameHarness h(o);
  ASSERT_TRUE(h.ok());
  int lines = 0;
  for (const auto& l : h.log().Lines())
    lines += l == "level 1: post 2 has capacity 0; left out" || l == "level 1 has no legal move from its start; moving on to level 2";
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(h.Stored("level", 0), 2);
  EXPECT_EQ(Post::pool.size(), 3u);
}

TEST(OddLevelRecords, APostOfCapacityZeroIsAlwaysFull) {
  Post p;
  p.capacity = 0;
  EXPECT_TRUE(p.Full());
  p.capacity = 1;
  EXPECT_FALSE(p.Full());
}

}  // namespace
}  // namespace game
