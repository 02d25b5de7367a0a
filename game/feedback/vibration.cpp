/*
 * Sends vibration requests to the Java vibrator on Android, or elsewhere to the page's vibrator
 * when there is one. A request for a pulse or a pattern looks for the page first; otherwise
 * Initialize fills the shared handles, API level and effect identifiers, which later requests
 * reuse. The API level then chooses between building an effect object and passing bare durations
 * to the older calls. Reset drops this state, and the next request on Android looks it up again.
 */
#include "game/feedback/vibration.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "plugins/web/page_vibrator.h"

namespace game::Vibration {

using rp::android::JavaArg;
using rp::android::JavaRef;
using rp::android::Java;

namespace {

constexpr const char* kEffectClass = "android.os.VibrationEffect";

std::int32_t StaticInt(JavaRef cls, std::string_view field, std::int32_t fallback) {
  return Java().GetStaticIntField(cls, field).value_or(fallback);
}

// The API level is read first because it decides which of the later lookups are made. Its fallback
// of 1 leads to the duration-only calls.
void Initialize() {
  if (isInitialized) return;
  // Off Android the flag stays false, so every later request checks again and does nothing.
  if (!Java().IsAndroid()) return;
  auto& java = Java();
  JavaRef version = java.FindClass("android.os.Build$VERSION");
  ApiLevel = StaticInt(version, "SDK_INT", 1);
  java.Release(version);
  if (JavaRef activity = java.CurrentActivity()) {
    JavaArg service[] = {rp::android::JString("vibrator")};
    vibrator = java.CallObjectMethod(activity, "getSystemService", "java.lang.Object", service);
    if (ApiLevel >= 26) {
      vibrationEffectClass = java.FindClass(kEffectClass);
      defaultAmplitude = std::clamp(StaticInt(vibrationEffectClass, "DEFAULT_AMPLITUDE", 255), 1, 255);
    }
    // Reads through the class found in the branch above, which has run because 29 is also past 26.
    if (ApiLevel >= 29) {
      PredefinedEffect::EFFECT_CLICK = StaticInt(vibrationEffectClass, "EFFECT_CLICK", 0);
      PredefinedEffect::EFFECT_DOUBLE_CLICK = StaticInt(vibrationEffectClass, "EFFECT_DOUBLE_CLICK", 0);
      PredefinedEffect::EFFECT_HEAVY_CLICK = StaticInt(vibrationEffectClass, "EFFECT_HEAVY_CLICK", 0);
      PredefinedEffect::EFFECT_TICK = StaticInt(vibrationEffectClass, "EFFECT_TICK", 0);
    }
    java.Release(activity);
  }
  // Also without an activity: the bridge then stays without a vibrator for the rest of the run.
  isInitialized = true;
}

// Off Android, the browser's vibrator where the page has one: the same durations as on a phone,
// without amplitudes (as a vibrator without amplitude control), and no predefined effects.
bool OnPage() { return !Java().IsAndroid() && rp::web::Vibrator().Present(); }

bool doesSupportVibrationEffect() { return ApiLevel >= 26; }
bool doesSupportPredefinedEffect() { return ApiLevel >= 29; }

// The caller owns the returned reference; vibrateEffect releases it after use.
JavaRef createEffect_OneShot(std::int64_t milliseconds, std::int32_t amplitude) {
  JavaArg args[] = {rp::android::JLong(milliseconds), rp::android::JInt(amplitude)};
  return Java().CallStaticObjectMethod(vibrationEffectClass, "createOneShot", kEffectClass, args);
}

JavaRef createEffect_Waveform(const std::vector<std::int64_t>& pattern, std::int32_t repeat) {
  JavaArg args[] = {rp::android::JLongArray(pattern), rp::android::JInt(repeat)};
  return Java().CallStaticObjectMethod(vibrationEffectClass, "createWaveform", kEffectClass, args);
}

JavaRef createEffect_Waveform(const std::vector<std::int64_t>& pattern, const std::vector<std::int32_t>& amplitudes,
                              std::int32_t repeat) {
  JavaArg args[] = {rp::android::JLongArray(pattern), rp::android::JIntArray(amplitudes), rp::android::JInt(repeat)};
  return Java().CallStaticObjectMethod(vibrationEffectClass, "createWaveform", kEffectClass, args);
}

JavaRef createEffect_Predefined(std::int32_t effectId) {
  JavaArg args[] = {rp::android::JInt(effectId)};
  return Java().CallStaticObjectMethod(vibrationEffectClass, "createPredefined", kEffectClass, args);
}

// Plays one effect and gives it back at once; an effect the platform refused is not played.
void vibrateEffect(JavaRef effect) {
  if (effect) {
    // Java's vibrate is overloaded, and vibrateLegacy calls it with a long or a long array, so the
    // argument carries its class name.
    JavaArg args[] = {rp::android::JObject(effect, kEffectClass)};
    Java().CallVoidMethod(vibrator, "vibrate", args);
  }
  Java().Release(effect);
}

void vibrateEffect(std::int64_t milliseconds, std::int32_t amplitude) {
  vibrateEffect(createEffect_OneShot(milliseconds, amplitude));
}

void vibrateEffect(const std::vector<std::int64_t>& pattern, std::int32_t repeat) {
  vibrateEffect(createEffect_Waveform(pattern, repeat));
}

void vibrateEffect(const std::vector<std::int64_t>& pattern, const std::vector<std::int32_t>& amplitudes,
                   std::int32_t repeat) {
  vibrateEffect(createEffect_Waveform(pattern, amplitudes, repeat));
}

void vibrateLegacy(std::int64_t milliseconds) {
  JavaArg args[] = {rp::android::JLong(milliseconds)};
  Java().CallVoidMethod(vibrator, "vibrate", args);
}

void vibrateLegacy(const std::vector<std::int64_t>& pattern, std::int32_t repeat) {
  JavaArg args[] = {rp::android::JLongArray(pattern), rp::android::JInt(repeat)};
  Java().CallVoidMethod(vibrator, "vibrate", args);
}

void vibrateEffectPredefined(std::int32_t effectId) { vibrateEffect(createEffect_Predefined(effectId)); }

// Works in place, so the caller's values change: 0 becomes 1 and 300 becomes 255.
void clampAmplitudesArray(std::vector<std::int32_t>& amplitudes) {
  for (auto& a : amplitudes) a = std::clamp(a, 1, 255);
}

std::string_view Trim(std::string_view s) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// from_chars takes a minus sign but no plus, so a leading plus is removed first, and "+-5" is
// refused rather than read as -5. The whole piece must be used up: "12a", an empty piece and a
// number beyond 32 bits give nothing.
std::optional<std::int32_t> ReadInt(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') {
    piece.remove_prefix(1);
    if (!piece.empty() && piece.front() == '-') return std::nullopt;
  }
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (piece.empty() || ec != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

}  // namespace

void Vibrate(std::int64_t milliseconds, std::int32_t amplitude, bool cancel) {
  if (OnPage()) {
    if (cancel) Cancel();
    rp::web::Vibrator().Vibrate({milliseconds});
    return;
  }
  Initialize();
  if (!isInitialized || !HasVibrator()) return;
  // Cancelling comes before the new pulse, which it would otherwise stop.
  if (cancel) Cancel();
  if (doesSupportVibrationEffect()) {
    // With amplitude control, -5 is held to -1 and becomes 255, 300 becomes 255, 0 becomes
    // defaultAmplitude and 100 stays 100. Without it the last step sends 255 for them all.
    std::int32_t a = std::clamp(amplitude, -1, 255);
    if (a == -1 || a == 255)
      a = 255;
    else if (a == 0)
      a = defaultAmplitude;
    if (!HasAmplitudeControl()) a = 255;
    vibrateEffect(milliseconds, a);
  } else {
    vibrateLegacy(milliseconds);
  }
}

void Vibrate(const std::vector<std::int64_t>& pattern, std::vector<std::int32_t>* amplitudes, std::int32_t repeat,
             bool cancel) {
  bool page = OnPage();
  if (!page) Initialize();
  if (!page && (!isInitialized || !HasVibrator())) return;
  // Runs on a page too, where amplitudes go unused, so the caller's array is clamped the same way
  // there.
  if (amplitudes) {
    if (amplitudes->size() != pattern.size())
      amplitudes = nullptr;
    else
      clampAmplitudesArray(*amplitudes);
  }
  if (page) {
    if (cancel) Cancel();
    // The pattern starts with a pause; the browser's starts with a pulse. It cannot repeat, so
    // a repeating pattern plays once.
    std::vector<std::int64_t> onOff = pattern;
    // A pause of 100 and a pulse of 50 become 0, 100, 50: an empty pulse, then the same pause and
    // pulse.
    onOff.insert(onOff.begin(), 0);
    rp::web::Vibrator().Vibrate(onOff);
    return;
  }
  if (cancel) Cancel();
  if (doesSupportVibrationEffect()) {
    if (amplitudes && HasAmplitudeControl())
      vibrateEffect(pattern, *amplitudes, repeat);
    else
      vibrateEffect(pattern, repeat);
  } else {
    vibrateLegacy(pattern, repeat);
  }
}

// Does nothing on a page, where Initialize leaves isInitialized false. The support check comes
// before Cancel, so a refused request leaves a running vibration alone.
void VibratePredefined(std::int32_t effectId, bool cancel) {
  Initialize();
  if (!isInitialized || !HasVibrator() || !doesSupportPredefinedEffect()) return;
  if (cancel) Cancel();
  vibrateEffectPredefined(effectId);
}

// Cuts at the commas, so there is one more entry than commas: "100, 20," gives 100, 20, 0, and
// text of spaces alone gives a single 0.
std::vector<std::int64_t> ParsePattern(std::string_view pattern) {
  std::vector<std::int64_t> out;
  if (pattern.empty()) return out;
  std::string_view rest = Trim(pattern);
  while (true) {
    size_t comma = rest.find(',');
    std::string_view piece = Trim(rest.substr(0, comma));
    out.push_back(std::max<std::int64_t>(ReadInt(piece).value_or(0), 0));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

int GetApiLevel() { return ApiLevel; }
int GetDefaultAmplitude() { return defaultAmplitude; }

// Does not initialise by itself: on Android it is false until a first request has fetched the
// vibrator. A failed Java call also counts as no vibrator.
bool HasVibrator() {
  if (OnPage()) return true;
  if (!vibrator) return false;
  return Java().CallBooleanMethod(vibrator, "hasVibrator", {}).value_or(false);
}

// On a page HasVibrator is true but the level is still 1, so the level check keeps the Java call
// from being made without a vibrator object.
bool HasAmplitudeControl() {
  return HasVibrator() && doesSupportVibrationEffect() &&
         Java().CallBooleanMethod(vibrator, "hasAmplitudeControl", {}).value_or(false);
}

void Cancel() {
  if (OnPage()) return rp::web::Vibrator().Cancel();
  if (HasVibrator()) Java().CallVoidMethod(vibrator, "cancel", {});
}

void Reset() {
  // Released before the handles are cleared, as the references would be lost otherwise.
  Java().Release(vibrator);
  Java().Release(vibrationEffectClass);
  vibrator = {};
  vibrationEffectClass = {};
  defaultAmplitude = 255;
  ApiLevel = 1;
  isInitialized = false;
  PredefinedEffect::EFFECT_CLICK = 0;
  PredefinedEffect::EFFECT_DOUBLE_CLICK = 0;
  PredefinedEffect::EFFECT_HEAVY_CLICK = 0;
  PredefinedEffect::EFFECT_TICK = 0;
}

}  // namespace game::Vibration
