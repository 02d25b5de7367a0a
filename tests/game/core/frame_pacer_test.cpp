// How often the game asks to be drawn: every frame while something moves, half as often while
// only the UI's gentle pulses run, and not at all once the picture stands still.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using testing::GameHarness;
using testing::HarnessOptions;

TEST(FramePacerTest, StillOnceTheBoardRestsMovingDuringAMoveGentleWhileAPulseRuns) {
  HarnessOptions o;
  o.level = 2;
  GameHarness h(o);
  ASSERT_TRUE(h.ok());
  rp::FrameTime& time = h.scene().time();
  // A new board's hoops fall into place first.
  EXPECT_FALSE(time.still);
  EXPECT_EQ(time.targetFrameRate, 60);
  ASSERT_TRUE(h.driver().WaitSettled());
  bool still = false;
  for (int f = 0; f < 60 * 5 && !still; ++f) {
    h.Frames(1);
    still = time.still;
  }
  ASSERT_TRUE(still) << "the resting board never counted as still";

  // A lift is motion from the touch on, and so is the flight and the fall that follow.
  int from = 0, to = 0;
  while (Post::pool.at(size_t(from))->hoops.empty()) ++from;
  while (to == from || Post::pool.at(size_t(to))->Full()) ++to;
  h.driver().TapPost(from);
  EXPECT_FALSE(time.still);
  EXPECT_EQ(time.targetFrameRate, 60);
  h.driver().TapPost(to);
  h.Frames(10);
  EXPECT_FALSE(time.still);

  // In the store an affordable "unlock random" pulses: gentle motion that needs frames, though
  // not every one.
  ASSERT_TRUE(h.driver().WaitSettled());
  Util::Int("gemcount", 300);
  ASSERT_TRUE(h.driver().PressButton("store"));
  h.Seconds(1.0f);
  EXPECT_FALSE(time.still);
  EXPECT_EQ(time.targetFrameRate, 30);
}

}  // namespace
}  // namespace game
