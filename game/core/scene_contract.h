#pragma once
// What the game looks up in its scene by name, checked once when the scene file loads, so a file
// without its canvas, templates or colours is an error that names the node and field rather
// than a crash in the middle of a level. A scene without a "Game" is not the game's and passes.
#include "engine/core/result.h"

namespace rp {
class Scene;
}

namespace game {

rp::Result<void> CheckSceneContract(rp::Scene& scene);

}  // namespace game
