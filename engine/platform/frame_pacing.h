#pragma once
// When the platform draws next, from what the game said of the last frame (FrameTime's still and
// targetFrameRate): while anything moves, at the game's rate; while nothing does, a few times a
// second, and at once when input comes. The desktop sleeps or waits for input for the interval;
// the page, woken by the browser at the display's rate, skips the animation frames before a frame
// is due, stepping and drawing nothing in them.
#include "engine/core/time.h"

namespace rp {

// While the game says nothing moves, a frame is drawn at least this often.
inline constexpr double kStillWaitSeconds = 0.25;

// Frames a second the game asks for while anything moves; the platform's 60 where it asks none.
int MovingFrameRate(const FrameTime& time);

// Seconds from one frame to the next that the game asks for: kStillWaitSeconds at rest.
double FrameInterval(const FrameTime& time);

// For a platform woken at the display's rate: whether a frame is due `sinceLast` seconds after the
// last one. Input waiting (a touch, a key, a resize) makes it due at once.
bool FrameDue(const FrameTime& time, double sinceLast, bool inputWaiting);

}  // namespace rp
