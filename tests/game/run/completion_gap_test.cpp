// The 0.4 s between a solve and the ending page: whatever is pressed then, one page shows and the
// solved level pays its gems once.
#include <gtest/gtest.h>

#include "game/moves/move_controller.h"
#include "game/run/level_run.h"
#include "game/ui/registry.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using testing::GameHarness;
using testing::HarnessOptions;

// One move from solved: the red on post 3 goes onto the three reds of post 0. Twelve hoops.
rp::nrbf::Level OneMoveLeft(int) {
  rp::nrbf::Level l;
  l.vialContents = {{-1, 0, 0, 0}, {3, 3, 3, 3}, {6, 6, 6, 6}, {-1, -1, -1, 0}};
  l.vialPositions = {{-2.475f, 0}, {-0.825f, 0}, {0.825f, 0}, {2.475f, 0}};
  return l;
}

std::vector<std::string> PagesShown(Game& g) {
  std::vector<std::string> shown;
  for (auto& [key, node] : g.Ui().pages())
    if (node && node->activeInHierarchy()) shown.push_back(key);
  return shown;
}

bool NextShown(Game& g) { return g.button("nextlevel").front()->activeInHierarchy(); }

// Solves the level, presses `name` after `wait` frames of the gap, and lets the award end.
void PressInTheGap(const std::string& name) {
  rp::testing::TempDir assets;
  testing::WriteLevelPack(assets.Path(), 3, OneMoveLeft);
  HarnessOptions o;
  o.assetsDir = assets.Path();
  o.level = 1;
  GameHarness h(o);
  ASSERT_TRUE(h.ok());
  Game& g = h.game();
  // Presses land two or three frames after the call; from 0 on they cover the whole gap.
  for (int wait = 0; wait <= 24; ++wait) {
    SCOPED_TRACE(name + " pressed " + std::to_string(wait) + " frames into the gap");
    ASSERT_EQ(PagesShown(g), std::vector<std::string>{"game"});
    int gems = h.Stored("gemcount", 0);
    ASSERT_TRUE(h.driver().PlayMove(3, 0, false));
    ASSERT_TRUE(h.rt().RunUntil([&] { return g.Moves().completed(); }, 120));
    int run = g.Levels().levelRun();
    h.Frames(wait);
    // Each click that reaches the dispatch logs the button's name; it can only have come from
    // the game page, which the ending page replaces 24 frames after the solve.
    int clicks = h.log().Count(name);
    h.driver().PressButton(name);
    if (wait <= 20) {
      EXPECT_EQ(h.log().Count(name), clicks + 1) << "the press did not land in the gap";
    }
    // The press changes nothing on screen: the game page until the ending page replaces it.
    int odd = 0;
    ASSERT_TRUE(h.rt().RunUntil([&] {
      auto shown = PagesShown(g);
      odd += shown != std::vector<std::string>{"game"} && shown != std::vector<std::string>{"ending"};
      return NextShown(g);
    }, 60 * 5));
    h.Frames(30);
    EXPECT_EQ(odd, 0);
    EXPECT_EQ(PagesShown(g), std::vector<std::string>{"ending"});
    EXPECT_EQ(g.Levels().levelRun(), run) << "the solved level was restarted";
    EXPECT_TRUE(g.Moves().completed());
    EXPECT_EQ(h.Stored("gemcount", 0), gems + 12);
    ASSERT_TRUE(h.driver().PressButton("nextlevel"));
    h.Frames(2);
    EXPECT_EQ(PagesShown(g), std::vector<std::string>{"game"});
    EXPECT_FALSE(g.Moves().completed());
  }
}

TEST(CompletionGap, StoreAtEachFrameOfTheGapLeavesOnlyTheEndingPage) { PressInTheGap("store"); }
TEST(CompletionGap, ResetAtEachFrameOfTheGapNeitherRestartsNorPaysTwice) { PressInTheGap("reset"); }

// A reset pressed while the last hoop flies waits for its landing; that landing solves the level,
// and the solve wins: the board is celebrated once and not rebuilt under the ending page.
TEST(CompletionGap, AResetWaitingOnTheSolvingFlightIsDropped) {
  rp::testing::TempDir assets;
  testing::WriteLevelPack(assets.Path(), 3, OneMoveLeft);
  HarnessOptions o;
  o.assetsDir = assets.Path();
  o.level = 1;
  GameHarness h(o);
  ASSERT_TRUE(h.ok());
  Game& g = h.game();
  h.driver().TapPost(3);
  h.Frames(8);
  h.driver().TapPost(0);
  ASSERT_TRUE(h.driver().PressButton("reset"));  // the hoop is still on its way
  int run = g.Levels().levelRun();
  ASSERT_TRUE(h.rt().RunUntil([&] { return NextShown(g); }, 60 * 5));
  EXPECT_EQ(g.Levels().levelRun(), run);
  EXPECT_EQ(PagesShown(g), std::vector<std::string>{"ending"});
  EXPECT_EQ(h.Stored("gemcount", 0), 12);
}

}  // namespace
}  // namespace game
