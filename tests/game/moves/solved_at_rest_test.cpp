// A level counts as solved only when the board is at rest and every colour is together: level 13
// of the pack, played through real taps to a colour split over a 4-post and a 5-post.
#include <gtest/gtest.h>

#include "game/moves/move_controller.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using testing::GameHarness;
using testing::HarnessOptions;

bool EndingShown(Game& g) { return g.page("ending")->activeInHierarchy(); }

TEST(SolvedAtRest, AColourSplitOverTwoPostsNeverEndsTheLevel) {
  HarnessOptions o;
  o.level = 13;
  GameHarness h(o);
  ASSERT_TRUE(h.ok());
  Game& g = h.game();
  BoardDriver& d = h.driver();
  ASSERT_TRUE(d.WaitSettled());
  ASSERT_EQ(d.BoardLine(), "K O K L . | C L K O | O K L . | L . . . | C C K O . | . . .");
  // Eighteen moves put four dark-grey hoops on the 4-post 1 and the fifth alone on the 5-post 0.
  const std::pair<int, int> moves[] = {{0, 3}, {2, 3}, {1, 5}, {1, 0}, {1, 3}, {2, 0}, {5, 2}, {4, 2}, {4, 5},
                                       {1, 4}, {0, 1}, {0, 1}, {0, 1}, {0, 2}, {5, 1}, {4, 5}, {4, 5}, {4, 5}};
  for (auto [from, to] : moves) ASSERT_TRUE(d.PlayMove(from, to, false)) << from << " -> " << to;
  ASSERT_TRUE(d.WaitSettled());
  ASSERT_EQ(d.BoardLine(), "K . . . . | K K K K | O O O O | L L L L | . . . . . | C C C");
  EXPECT_FALSE(g.Moves().completed());

  // Lifting the lone hoop leaves every stack looking complete, but a hoop is in the air.
  d.TapPost(0);
  ASSERT_EQ(g.Moves().activeHoops().size(), 1u);
  h.Seconds(1.0f);
  EXPECT_FALSE(g.Moves().completed());
  EXPECT_FALSE(EndingShown(g));
  // Put back, and the colour is still split: no completion either.
  d.TapPost(0);
  ASSERT_TRUE(d.WaitSettled());
  EXPECT_FALSE(g.Moves().completed());

  // The colour comes together on the 5-post: only when the last hoop has landed is it solved.
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(d.PlayMove(1, 0, false));
  EXPECT_FALSE(g.Moves().completed());
  d.TapPost(1);
  for (int i = 0; i < 8; ++i) h.rt().Step();
  d.TapPost(0);
  EXPECT_FALSE(g.Moves().completed()) << "solved while the last hoop flies";
  ASSERT_TRUE(d.WaitLanded());
  h.rt().Step();
  EXPECT_TRUE(g.Moves().completed());
  EXPECT_EQ(d.BoardLine(), "K K K K K | . . . . | O O O O | L L L L | . . . . . | C C C");
  h.Seconds(0.5f);
  EXPECT_TRUE(EndingShown(g));
}

}  // namespace
}  // namespace game
