// The ending page: a tap on it lands the gems still to come at once, it shows the level and its
// moves against the par, and "replay" plays the same level again.
#include <gtest/gtest.h>

#include "engine/ui/text.h"
#include "game/motion/node_extension.h"
#include "game/moves/move_controller.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using testing::GameHarness;
using testing::HarnessOptions;

// One move from solved: red on post 3 goes onto the three reds of post 0. Twelve hoops.
rp::nrbf::Level OneMoveLeft(int) {
  rp::nrbf::Level l;
  l.vialContents = {{-1, 0, 0, 0}, {3, 3, 3, 3}, {6, 6, 6, 6}, {-1, -1, -1, 0}};
  l.vialPositions = {{-2.475f, 0}, {-0.825f, 0}, {0.825f, 0}, {2.475f, 0}};
  return l;
}

class EndingTest : public ::testing::Test {
 protected:
  rp::testing::TempDir assets;
  std::unique_ptr<GameHarness> h;
  std::string start;
  void SetUp() override {
    testing::WriteLevelPack(assets.Path(), 3, OneMoveLeft);
    HarnessOptions o;
    o.assetsDir = assets.Path();
    o.level = 2;
    h.reset();  // one game at a time: a harness's teardown resets the static state
    h = std::make_unique<GameHarness>(o);
    ASSERT_TRUE(h->ok());
    start = d().BoardLine();
  }
  void TearDown() override { h.reset(); }
  BoardDriver& d() { return h->driver(); }
  Game& g() { return h->game(); }
  // Solves the level and steps until the ending page shows.
  void Solve() {
    ASSERT_TRUE(d().PlayMove(3, 0, false));
    ASSERT_TRUE(h->rt().RunUntil([&] { return g().page("ending")->activeInHierarchy(); }, 120));
  }
  std::string Label(const char* key) { return g().Ui().texts().at(key).front()->text; }
  bool NextShown() { return g().button("nextlevel").front()->activeInHierarchy(); }
  size_t FlyingGems() {
    size_t n = 0;
    for (rp::Node* c : NodeExtension::Children(h->scene().Find("Canvas"))) n += c->name() == "gemobject" ? 1 : 0;
    return n - 1;  // the template
  }
};

// A tap anywhere on the page (here over the board, which the page covers) before any gem has
// left, while some fly, and after the last has landed: the stored count reaches the award's 12
// and never passes it, whatever was still to come, and "next level" is there at once.
TEST_F(EndingTest, ATapLandsTheGemsStillToComeAtOnceAndPaysEachOnce) {
  struct Case {
    const char* when;
    float after;  // seconds after the ending page shows
  };
  for (Case c : {Case{"before the first gem", 0.1f}, Case{"while gems fly", 1.0f}, Case{"after the last gem", 3.0f}}) {
    SCOPED_TRACE(c.when);
    SetUp();
    Solve();
    EXPECT_EQ(Label("endscore"), "level 2 \u2022 moves 1") << "the level and its moves";
    h->Seconds(c.after);
    int storedBefore = h->Stored("gemcount", 0);
    if (c.after < 1) {
      EXPECT_EQ(storedBefore, 0);
    }
    if (c.after == 1.0f) {
      EXPECT_GT(FlyingGems(), 0u) << "no gem was in the air when the tap came";
    }
    d().TapPost(1);
    EXPECT_EQ(h->Stored("gemcount", 0), 12);
    EXPECT_EQ(Label("gemcount"), "12");
    EXPECT_TRUE(NextShown()) << "\"next level\" did not show at once";
    EXPECT_EQ(FlyingGems(), 0u);
    for (auto& hoop : Hoop::pool) EXPECT_FALSE(hoop->go->activeSelf());
    // Nothing comes later: no gem lands a second time, the count stays.
    for (int f = 0; f < 60 * 3; ++f) {
      h->Frames(1);
      ASSERT_EQ(h->Stored("gemcount", 0), 12) << "frame " << f << " after the tap";
    }
    EXPECT_TRUE(NextShown());
    EXPECT_EQ(h->Stored("level", 0), 2);
  }
}

// "replay" restarts the solved level from its first position as a new try: the moves count from
// 0, the stored level stays, the gems already earned are kept, and solving it again pays again.
// A press that comes as the page appears (meant for the game page's button there) is ignored.
TEST_F(EndingTest, ReplayPlaysTheSameLevelAgainAsANewTry) {
  struct Case {
    float after;  // seconds after the ending page shows
    bool replays;
  };
  for (Case c : {Case{0.0f, false}, Case{0.5f, true}, Case{3.0f, true}}) {
    SCOPED_TRACE(c.after);
    SetUp();
    Solve();
    h->Seconds(c.after);
    ASSERT_TRUE(d().PressButton("replay"));
    h->Frames(2);
    if (!c.replays) {
      EXPECT_TRUE(g().page("ending")->activeInHierarchy()) << "a tap as the page appeared replayed the level";
      EXPECT_TRUE(g().Moves().completed());
      continue;
    }
    EXPECT_FALSE(g().page("ending")->activeInHierarchy());
    EXPECT_TRUE(g().page("game")->activeInHierarchy());
    EXPECT_FALSE(g().Moves().completed());
    EXPECT_EQ(d().BoardLine(), start);
    EXPECT_EQ(g().Score().moves(), 0);
    EXPECT_EQ(Label("level#"), "level 2");
    EXPECT_EQ(h->Stored("level", 0), 2) << "replay moved the stored level";
    EXPECT_EQ(h->Stored("gemcount", 0), 12) << "the solved level's gems were not all paid";
    h->Seconds(3);
    EXPECT_EQ(h->Stored("gemcount", 0), 12) << "a gem of the first solve landed after the replay";
    ASSERT_TRUE(d().PlayMove(3, 0, false));
    h->Seconds(4);
    EXPECT_TRUE(NextShown());
    EXPECT_EQ(h->Stored("gemcount", 0), 24);
  }
}

}  // namespace
}  // namespace game
