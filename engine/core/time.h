#pragma once
// The clocks of one scene. Game time advances by the frame time at the start of every frame and
// stays fixed during the frame; the real-time clock is the platform's and keeps running while the
// game is paused.
#include <functional>

namespace rp {

struct FrameTime {
  float deltaTime = 0;       // duration of the current frame, seconds
  double time = 0;           // game clock: seconds of game time since the scene started
  int frameCount = 0;        // frames started so far; the first frame is 1
  float fixedDeltaTime = 0.02f;
  int targetFrameRate = -1;  // asked of the platform; -1 means the platform's default
  // Set by the game when nothing on the screen changes until the next input: a platform that
  // draws may then wait for input instead of drawing the same picture again.
  bool still = false;
  std::function<double()> realtimeClock;  // seconds since start; injectable for tests

  double realtimeSinceStartup() const { return realtimeClock ? realtimeClock() : time; }
};

// Two game-time readings that differ by less than this count as equal, so that waits summed from
// frame times of 1/60 s end in the frame a person would expect.
inline constexpr double kTimeEpsilon = 1e-6;

}  // namespace rp
