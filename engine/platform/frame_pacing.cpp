// The rule itself, shared by the desktop's loop and the page's.
#include "engine/platform/frame_pacing.h"

namespace rp {

namespace {

// Animation frames come a little early or late: one a few milliseconds before its time is taken
// rather than left for the next, a whole display frame later.
constexpr double kDisplaySlack = 0.004;

}  // namespace

int MovingFrameRate(const FrameTime& time) { return time.targetFrameRate > 0 ? time.targetFrameRate : 60; }

double FrameInterval(const FrameTime& time) { return time.still ? kStillWaitSeconds : 1.0 / MovingFrameRate(time); }

bool FrameDue(const FrameTime& time, double sinceLast, bool inputWaiting) {
  return inputWaiting || sinceLast >= FrameInterval(time) - kDisplaySlack;
}

}  // namespace rp
