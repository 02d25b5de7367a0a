#pragma once
// Short vibration pulses of three strengths for moves, confetti, gems and unlocks.
namespace game {

enum class HapticStrength { Light = 0, Medium = 1, Heavy = 2 };

namespace Util {
// One pulse of the strength's duration and amplitude; a value outside the enumeration gives none.
void Haptic(HapticStrength strength);
}  // namespace Util

// The light pulse that the game component gives on its own presses.
void HapticLight();

}  // namespace game
