#pragma once
// What the board shows of a move beyond the move itself: a post that refuses a hoop shakes, a post
// that has just been filled with one colour glows once.
#include "engine/core/task.h"
#include "game/core/post.h"

namespace game {

// Seconds of the refusal shake and of the glow of a filled post.
inline constexpr float kShakeSeconds = 0.3f;
inline constexpr float kGlowSeconds = 0.5f;
// The glow waits for the last hoop to fall into place.
inline constexpr float kGlowDelay = 0.3f;

// Shakes the post's body (not its colliders or hoops) from side to side, with a light pulse.
rp::Task ShakePost(PostRef post);
// Whether the post holds its capacity of hoops of one colour (an empty post shows nothing).
bool FullOfOneColour(const Post& post);
// Brightens the post's hoops towards white and back, once.
rp::Task GlowFullPost(PostRef post);

}  // namespace game
