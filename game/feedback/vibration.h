#pragma once
// The bridge to the Android vibrator, through the installed Java bridge (rp::android::Java()).
// Devices at API level 26 and up get effect-based pulses that honour an amplitude; older ones
// vibrate by duration alone. On any other platform every request does nothing. Main thread only.
#include <cstdint>
#include <string_view>
#include <vector>

#include "plugins/android/java_bridge.h"

namespace game {

namespace Vibration {

// The vibrator service, obtained once and held for the run.
inline rp::android::JavaRef vibrator;
// "android.os.VibrationEffect", obtained once at API level 26 and up and held for the run.
inline rp::android::JavaRef vibrationEffectClass;
// The amplitude a request of 0 is sent with.
inline int defaultAmplitude = 255;
inline int ApiLevel = 1;
inline bool isInitialized = false;

// One pulse. An amplitude of -1 (or anything above 255) is sent as 255, 0 as defaultAmplitude.
void Vibrate(std::int64_t milliseconds, std::int32_t amplitude = -1, bool cancel = false);
// A timed pattern of alternating off and on durations; `repeat` is the index the pattern restarts
// at, -1 for none. Amplitudes of the pattern's length are clamped to 1..255 in the caller's
// array; of any other length they are ignored.
void Vibrate(const std::vector<std::int64_t>& pattern, std::vector<std::int32_t>* amplitudes = nullptr,
             std::int32_t repeat = -1, bool cancel = false);
// One of the platform's predefined effects (a PredefinedEffect value); API level 29 and up.
void VibratePredefined(std::int32_t effectId, bool cancel = false);
// "100, 20, 30" to durations: unreadable pieces give 0, negative ones 0; empty text gives none.
std::vector<std::int64_t> ParsePattern(std::string_view pattern);
int GetApiLevel();
int GetDefaultAmplitude();
bool HasVibrator();
bool HasAmplitudeControl();
void Cancel();

// Back to the state before the first request; the held references go back to the bridge.
void Reset();

}  // namespace Vibration

// The platform's predefined effect identifiers, copied at initialisation on API level 29 and up.
namespace PredefinedEffect {
inline std::int32_t EFFECT_CLICK = 0;
inline std::int32_t EFFECT_DOUBLE_CLICK = 0;
inline std::int32_t EFFECT_HEAVY_CLICK = 0;
inline std::int32_t EFFECT_TICK = 0;
}  // namespace PredefinedEffect

}  // namespace game
