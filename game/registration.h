#pragma once
// What the program does before it loads the game's scene: every component type by name, and a
// fresh start for the game's static state (pools, feeds, ad units), so one run never sees another.
#include "engine/assets/component_registry.h"

namespace game {

void RegisterComponents(rp::ComponentRegistry& registry);
void ResetStaticState();

}  // namespace game
