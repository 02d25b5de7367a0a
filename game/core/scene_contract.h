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

// What a way of running the player needs of a scene beyond what every scene must have: the game
// itself for the headless runs and the tools that play or visit levels, something to look
// through for the window. The error says which mode needs what; the file is the caller's to name.
enum class SceneUse { Headless, Autoplay, Window, Visit, DumpBoard };
rp::Result<void> CheckSceneFor(rp::Scene& scene, SceneUse use);

}  // namespace game
