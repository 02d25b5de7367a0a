#pragma once
// The pages whose portrait layout cannot fit a phone on its side: the pause page's card and the
// store. With the screen turned, the canvas keeps the controls' size (rp::Canvas fits the turned
// reference), so these pages change their arrangement instead: the pause page's buttons stand in two
// columns on a wide card, and the store puts its header and buttons beside the grid. Every other
// page fits either way. Turned back, each node gets its portrait placement again.
namespace rp {
class Scene;
}

namespace game {

// Adds the frame hook that follows the screen's orientation, before each frame's layout.
void InstallOrientationLayout(rp::Scene& scene);

}  // namespace game
