#include "game/feedback/haptics.h"

#include <cstdint>

#include "game/feedback/vibration.h"

namespace game {

namespace Util {
void Haptic(HapticStrength strength) {
  std::int64_t milliseconds = 0;
  std::int32_t amplitude = 0;
  switch (strength) {
    case HapticStrength::Light: milliseconds = 20, amplitude = 50; break;
    case HapticStrength::Medium: milliseconds = 30, amplitude = 60; break;
    case HapticStrength::Heavy: milliseconds = 50, amplitude = 100; break;
    default: return;
  }
  Vibration::Vibrate(milliseconds, amplitude, false);
}
}  // namespace Util

void HapticLight() { Util::Haptic(HapticStrength::Light); }

}  // namespace game
