#pragma once
// The ping-pong value of a clock reading, for components that swing back and forth.

namespace game {

// The ping-pong value of a clock reading: rises from 0 to max and back, period 2 * max / speed.
float PingPong(float t, float speed, float max);

}  // namespace game
