/*
 * Passes the game's light and medium pulses on to Util::Haptic.
 */
#include "game/core/game.h"
#include "game/feedback/haptics.h"

namespace game {

void Game::HapticLight() { Util::Haptic(HapticStrength::Light); }
void Game::HapticMed() { Util::Haptic(HapticStrength::Medium); }

}  // namespace game
