/*
 * Routes the game component's light pulse through the shared haptics function.
 */
#include "game/core/game.h"
#include "game/feedback/haptics.h"

namespace game {

void Game::HapticLight() { Util::Haptic(HapticStrength::Light); }

}  // namespace game
