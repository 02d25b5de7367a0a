#include "game/feedback/haptics.h"

#include <cstdint>

#include "engine/core/scene.h"
#include "engine/prefs/settings_store.h"
#include "game/feedback/vibration.h"
#include "game/progress/keys.h"

namespace game {

namespace {
// The player's choice on the pause page, read at each pulse so it holds from the next one on.
// Without a settings store (tools, checks of the strength table) pulses stay on.
bool VibrationOn() {
  rp::Scene* scene = rp::Scene::Current();
  auto* store = scene ? scene->FindService<rp::SettingsStore>() : nullptr;
  return !store || store->GetInt(keys::kVibration, 1) != 0;
}
}  // namespace

namespace Util {
void Haptic(HapticStrength strength) {
  if (!VibrationOn()) return;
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
