// The pacing rule the desktop's window and the page share: at the game's rate while anything
// moves, a few times a second while nothing does, and at once for input.
#include "engine/platform/frame_pacing.h"

#include <gtest/gtest.h>

namespace rp {
namespace {

FrameTime Paced(bool still, int rate) {
  FrameTime t;
  t.still = still;
  t.targetFrameRate = rate;
  return t;
}

TEST(FramePacing, TheIntervalIsTheGamesRateOrAFewTimesASecondAtRest) {
  EXPECT_DOUBLE_EQ(FrameInterval(Paced(false, 60)), 1.0 / 60);
  EXPECT_DOUBLE_EQ(FrameInterval(Paced(false, 30)), 1.0 / 30);
  EXPECT_DOUBLE_EQ(FrameInterval(Paced(false, -1)), 1.0 / 60) << "no rate asked: the platform's 60";
  EXPECT_DOUBLE_EQ(FrameInterval(Paced(true, 60)), kStillWaitSeconds);
  // What a run of fixed steps keeps to, at rest too.
  EXPECT_EQ(MovingFrameRate(Paced(true, 30)), 30);
  EXPECT_EQ(MovingFrameRate(Paced(true, -1)), 60);
}

// Animation frames of a 60 Hz display (16.7 ms apart, a little early or late) and of a 120 Hz one.
TEST(FramePacing, AnAnimationFrameIsTakenWhenAFrameIsDueOrInputWaits) {
  struct Case {
    const char* what;
    bool still;
    int rate;
    double sinceLast;
    bool input;
    bool due;
  } cases[] = {
      {"moving, the next display frame", false, 60, 1.0 / 60, false, true},
      {"moving, a display frame that came a little early", false, 60, 0.014, false, true},
      {"moving, the frame between of a 120 Hz display", false, 60, 1.0 / 120, false, false},
      {"the UI pulsing, one display frame on", false, 30, 1.0 / 60, false, false},
      {"the UI pulsing, two display frames on", false, 30, 2.0 / 60, false, true},
      {"at rest, one display frame on", true, 60, 1.0 / 60, false, false},
      {"at rest, a fifth of a second on", true, 60, 0.2, false, false},
      {"at rest, a quarter of a second on", true, 60, 0.25, false, true},
      {"at rest, a touch", true, 60, 0.001, true, true},
      {"the UI pulsing, a touch", false, 30, 0.001, true, true},
  };
  for (const Case& c : cases) EXPECT_EQ(FrameDue(Paced(c.still, c.rate), c.sinceLast, c.input), c.due) << c.what;
}

}  // namespace
}  // namespace rp
