/*
 * Checks which vibrator calls the game's haptic requests turn into on Android devices of several
 * API levels, on devices that cannot vibrate, and in a browser. A Device installs a fake Java
 * bridge that logs calls and counts held references, while a RecordingPage takes the place of the
 * browser's vibrator. Vibration initialises itself on the first request and keeps what it learned
 * in static fields. Each device or page therefore needs that state reset first, or it would be
 * driven with the previous one's findings.
 */
#include "game/feedback/vibration.h"

#include <gtest/gtest.h>

#include "game/feedback/haptics.h"
#include "game/registration.h"
#include "tests/support/fake_java_bridge.h"
#include "plugins/web/page_vibrator.h"

namespace game {
namespace {

using rp::android::FakeDevice;
using rp::android::FakeJavaBridge;
using Lines = std::vector<std::string>;
// Name under which the fake lists the effect class among live references. The class stays held
// after initialisation on API 26 and later, while on API 25 only the vibrator is held.
constexpr const char* kEffect = "android.os.VibrationEffect";

// Plays one device per instance; the bridge is installed for its lifetime.
class Device {
 public:
  explicit Device(FakeDevice device = {}) : java(device) {
    ResetStaticState();
    rp::android::InstallJavaBridge(&java);
  }
  ~Device() {
    // The reset gives the held references back, so it must run while the bridge that handed them
    // out is still installed.
    ResetStaticState();
    rp::android::InstallJavaBridge(nullptr);
  }
  // What reached the vibrator: its vibrate and cancel calls, in order.
  Lines Played() const {
    // The prefix matches both the plain form, such as vibrate(20L), and the form that takes an
    // effect. Lookups made during initialisation are left out, so expected lists hold only what
    // the user would feel.
    Lines out;
    for (const auto& line : java.CallLog())
      if (line.rfind("vibrator.vibrate(", 0) == 0 || line == "vibrator.cancel()") out.push_back(line);
    return out;
  }
  // Installed by its address, so a Device has to stay where it was constructed. It is public so
  // that tests can check references and problems directly.
  FakeJavaBridge java;
};

FakeDevice Api(int level, bool amplitudeControl = true) {
  FakeDevice d;
  d.apiLevel = level;
  d.hasAmplitudeControl = amplitudeControl;
  return d;
}

TEST(Haptics, EachStrengthGivesItsPulseOnEveryKindOfDevice) {
  struct Case {
    const char* device;
    FakeDevice fake;
    Lines played;  // Light, Medium, Heavy
    Lines live;
  };
  // Durations are the same everywhere; only the form changes. Without amplitude control each
  // strength is sent as 255, and below API 26, where the platform has no VibrationEffect, a bare
  // duration is sent.
  const Case cases[] = {
      {"API 30 with amplitude control", Api(30, true),
       {"vibrator.vibrate(android.os.VibrationEffect.createOneShot(20L, 50))",
        "vibrator.vibrate(android.os.VibrationEffect.createOneShot(30L, 60))",
        "vibrator.vibrate(android.os.VibrationEffect.createOneShot(50L, 100))"},
       {"vibrator", kEffect}},
      {"API 26 without amplitude control", Api(26, false),
       {"vibrator.vibrate(android.os.VibrationEffect.createOneShot(20L, 255))",
        "vibrator.vibrate(android.os.VibrationEffect.createOneShot(30L, 255))",
        "vibrator.vibrate(android.os.VibrationEffect.createOneShot(50L, 255))"},
       {"vibrator", kEffect}},
      {"API 25", Api(25), {"vibrator.vibrate(20L)", "vibrator.vibrate(30L)", "vibrator.vibrate(50L)"}, {"vibrator"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    Device device(c.fake);
    Util::Haptic(HapticStrength::Light);
    Util::Haptic(HapticStrength::Medium);
    Util::Haptic(HapticStrength::Heavy);
    // Lies outside the three strengths and must play nothing, since a fourth line would break the
    // comparison below.
    Util::Haptic(static_cast<HapticStrength>(3));
    EXPECT_EQ(device.Played(), c.played);
    EXPECT_EQ(Vibration::GetApiLevel(), c.fake.apiLevel);
    // Version class and activity went back after initialisation, each effect after its pulse.
    EXPECT_EQ(device.java.LiveReferences(), c.live);
    // The message after the check is evaluated only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(device.java.Problems().empty()) << device.java.Problems().front();
  }
}

TEST(Haptics, TheGameLightPulseIsTheLightStrength) {
  Device device;
  HapticLight();
  EXPECT_EQ(device.Played(), (Lines{"vibrator.vibrate(android.os.VibrationEffect.createOneShot(20L, 50))"}));
}

TEST(Vibration, AmplitudesAreClampedAndTheSpecialValuesMapped) {
  struct Case {
    std::int32_t deviceDefault;
    std::int32_t asked;
    std::int32_t sent;
  };
  // Asking for 0 means the device's default, which is then clamped to 1 to 255: 128 stays 128, 400
  // becomes 255 and -1 becomes 1. A negative request means full strength, so -5 gives 255 and not
  // 1.
  const Case cases[] = {
      {-1, 300, 255}, {-1, -5, 255}, {-1, -1, 255}, {-1, 255, 255}, {-1, 77, 77}, {-1, 1, 1},
      // The platform's DEFAULT_AMPLITUDE is -1, which clamps to 1; a device value in range is kept.
      {-1, 0, 1},     {128, 0, 128}, {400, 0, 255},
  };
  for (const Case& c : cases) {
    FakeDevice fake;
    fake.defaultAmplitude = c.deviceDefault;
    Device device(fake);
    Vibration::Vibrate(40, c.asked);
    EXPECT_EQ(device.Played(), (Lines{"vibrator.vibrate(android.os.VibrationEffect.createOneShot(40L, " +
                                      std::to_string(c.sent) + "))"}))
        << "asked " << c.asked << " on a device whose default is " << c.deviceDefault;
  }
  Device device;
  // With no amplitude given the pulse goes out at 255. With cancel set, the running vibration is
  // stopped before the new one starts, so the order of the two lines matters.
  Vibration::Vibrate(40);
  Vibration::Vibrate(40, 10, /*cancel=*/true);
  EXPECT_EQ(device.Played(), (Lines{"vibrator.vibrate(android.os.VibrationEffect.createOneShot(40L, 255))",
                                    "vibrator.cancel()",
                                    "vibrator.vibrate(android.os.VibrationEffect.createOneShot(40L, 10))"}));
}

TEST(Vibration, PatternsUseAmplitudesOnlyWhenTheyFitAndTheDeviceHonoursThem) {
  const std::vector<std::int64_t> pattern{0, 100, 50, 200};
  {
    Device device;
    // One amplitude per duration, so the array is used. Each entry is clamped to 1 to 255, which
    // turns 0 into 1, 300 into 255 and -4 into 1. Negative values are not read as full strength
    // here, unlike in a single pulse.
    std::vector<std::int32_t> fitting{0, 300, 128, -4};
    // Two amplitudes for four durations do not fit, so the pattern is sent as if none had been
    // given.
    std::vector<std::int32_t> tooShort{0, 300};
    // The last number is the index from which the pattern repeats and is passed on unchanged; -1
    // plays it once.
    Vibration::Vibrate(pattern, &fitting, 1);
    Vibration::Vibrate(pattern, &tooShort, -1, /*cancel=*/true);
    Vibration::Vibrate(pattern);
    EXPECT_EQ(device.Played(),
              (Lines{"vibrator.vibrate(android.os.VibrationEffect.createWaveform([0L, 100L, 50L, 200L], [1, 255, 128, 1], 1))",
                     "vibrator.cancel()",
                     "vibrator.vibrate(android.os.VibrationEffect.createWaveform([0L, 100L, 50L, 200L], -1))",
                     "vibrator.vibrate(android.os.VibrationEffect.createWaveform([0L, 100L, 50L, 200L], -1))"}));
    // The caller's fitting array was clamped in place; the ignored one was left alone.
    EXPECT_EQ(fitting, (std::vector<std::int32_t>{1, 255, 128, 1}));
    EXPECT_EQ(tooShort, (std::vector<std::int32_t>{0, 300}));
    EXPECT_EQ(device.java.LiveReferences(), (Lines{"vibrator", kEffect}));
    EXPECT_TRUE(device.java.Problems().empty()) << device.java.Problems().front();
  }
  {
    Device device(Api(30, /*amplitudeControl=*/false));
    // The length fits, but a device without amplitude control gets the waveform without
    // amplitudes.
    std::vector<std::int32_t> fitting{10, 20, 30, 40};
    Vibration::Vibrate(pattern, &fitting, 2);
    EXPECT_EQ(device.Played(),
              (Lines{"vibrator.vibrate(android.os.VibrationEffect.createWaveform([0L, 100L, 50L, 200L], 2))"}));
  }
  {
    // Below API 26 the durations and the repeat index go straight to the vibrator, and the
    // amplitudes are dropped.
    Device device(Api(24));
    std::vector<std::int32_t> fitting{10, 20, 30, 40};
    Vibration::Vibrate(pattern, &fitting, 0);
    EXPECT_EQ(device.Played(), (Lines{"vibrator.vibrate([0L, 100L, 50L, 200L], 0)"}));
    EXPECT_TRUE(device.java.Problems().empty()) << device.java.Problems().front();
  }
}

TEST(Vibration, PredefinedEffectsNeedApiLevel29) {
  {
    Device device(Api(28));
    Vibration::VibratePredefined(PredefinedEffect::EFFECT_CLICK);
    EXPECT_TRUE(device.Played().empty());
    // The identifiers are variables filled in from the platform, not constants. On API 28 they are
    // not read, so this one keeps its initial 0.
    EXPECT_EQ(PredefinedEffect::EFFECT_HEAVY_CLICK, 0);
    EXPECT_TRUE(device.java.Problems().empty()) << device.java.Problems().front();
  }
  {
    FakeDevice fake = Api(29);
    // Four distinct values that differ from the initial 0, so a swapped or unread identifier shows
    // up in the list compared below.
    fake.effectClick = 10, fake.effectDoubleClick = 11, fake.effectTick = 12, fake.effectHeavyClick = 13;
    Device device(fake);
    // The identifiers are the platform's only once a first request has initialised the bridge.
    Vibration::VibratePredefined(PredefinedEffect::EFFECT_CLICK);
    // By now the first request has filled the identifiers in, so this argument is 13, whereas the
    // one before it was still read as 0.
    Vibration::VibratePredefined(PredefinedEffect::EFFECT_HEAVY_CLICK, /*cancel=*/true);
    EXPECT_EQ(device.Played(),
              (Lines{"vibrator.vibrate(android.os.VibrationEffect.createPredefined(0))", "vibrator.cancel()",
                     "vibrator.vibrate(android.os.VibrationEffect.createPredefined(13))"}));
    EXPECT_EQ((std::vector<int>{PredefinedEffect::EFFECT_CLICK, PredefinedEffect::EFFECT_DOUBLE_CLICK,
                                PredefinedEffect::EFFECT_TICK, PredefinedEffect::EFFECT_HEAVY_CLICK}),
              (std::vector<int>{10, 11, 12, 13}));
    EXPECT_EQ(device.java.LiveReferences(), (Lines{"vibrator", kEffect}));
  }
}

TEST(Vibration, WithoutAndroidAnActivityOrAVibratorNothingHappens) {
  // Sends one request of each kind and returns the answers together with the amplitudes, so a
  // caller can see whether the array was clamped even though nothing could be played.
  auto everyRequest = [] {
    Util::Haptic(HapticStrength::Heavy);
    std::vector<std::int32_t> amplitudes{10, 20};
    Vibration::Vibrate({0, 30}, &amplitudes, -1, true);
    Vibration::VibratePredefined(0, true);
    Vibration::Cancel();
    return std::make_tuple(Vibration::HasVibrator(), Vibration::HasAmplitudeControl(), amplitudes);
  };
  {
    // Nothing installed: the platform's own empty bridge.
    ResetStaticState();
    // The answers are ignored here: it is enough that the requests return and leave Vibration
    // uninitialised.
    everyRequest();
    EXPECT_EQ(Vibration::GetApiLevel(), 1);
    EXPECT_FALSE(Vibration::isInitialized);
  }
  {
    FakeDevice fake;
    fake.isAndroid = false;
    Device device(fake);
    auto [has, amplitude, amplitudes] = everyRequest();
    everyRequest();
    EXPECT_FALSE(has);
    EXPECT_FALSE(amplitude);
    EXPECT_EQ(amplitudes, (std::vector<std::int32_t>{10, 20}));
    EXPECT_TRUE(device.java.CallLog().empty());
    EXPECT_TRUE(device.java.FieldReads().empty());
    // Off Android the getters answer with fixed fallbacks, level 1 and amplitude 255, without
    // asking the bridge, as the empty logs above show.
    EXPECT_EQ(Vibration::GetApiLevel(), 1);
    EXPECT_EQ(Vibration::GetDefaultAmplitude(), 255);
    EXPECT_FALSE(Vibration::isInitialized);
  }
  // First a device without an activity, then one whose activity has no vibrator service. Both
  // count as initialised, because otherwise each request would repeat the lookups.
  for (bool activity : {false, true}) {
    FakeDevice fake;
    fake.hasActivity = activity;
    fake.hasVibratorService = false;
    Device device(fake);
    everyRequest();
    everyRequest();
    EXPECT_TRUE(Vibration::isInitialized);
    EXPECT_TRUE(device.Played().empty());
    // Initialisation ran once: one version lookup for both rounds of requests.
    EXPECT_EQ(device.java.FieldReads().front(), "android.os.Build$VERSION.SDK_INT");
    EXPECT_EQ(std::count(device.java.FieldReads().begin(), device.java.FieldReads().end(),
                         "android.os.Build$VERSION.SDK_INT"),
              1);
    EXPECT_TRUE(device.java.Problems().empty()) << device.java.Problems().front();
  }
}

// A browser's navigator.vibrate, recorded: "12,0,30" for a pattern, "cancel" for a stop.
class RecordingPage final : public rp::web::PageVibrator {
 public:
  // Registers itself for as long as it lives, and the destructor clears the slot whoever holds it.
  // Two pages must therefore not overlap, which is why the test below gives each its own scope.
  explicit RecordingPage(bool present) : present_(present) { rp::web::SetVibrator(this); }
  ~RecordingPage() override { rp::web::SetVibrator(nullptr); }
  bool Present() const override { return present_; }
  void Vibrate(const std::vector<std::int64_t>& onOff) override {
    std::string line;
    // Joins the durations with commas, so {0, 10, 20} is recorded as "0,10,20". One call makes one
    // entry, which keeps a pattern distinct from separate pulses.
    for (auto ms : onOff) line.append(line.empty() ? "" : ",").append(std::to_string(ms));
    played.push_back(line);
  }
  void Cancel() override { played.push_back("cancel"); }
  Lines played;

 private:
  bool present_;
};

TEST(Vibration, InABrowserThePagesVibratorPlaysTheSameDurationsWithoutAmplitudes) {
  // No Device resets the state in this test, so findings from an earlier fake device have to be
  // cleared by hand, here and at the end.
  ResetStaticState();
  {
    RecordingPage page(true);
    Util::Haptic(HapticStrength::Light);
    Util::Haptic(HapticStrength::Medium);
    Util::Haptic(HapticStrength::Heavy);
    Util::Haptic(static_cast<HapticStrength>(7));
    Vibration::Vibrate(40, 0, true);
    // The pattern's leading pause becomes the browser's leading pulse of nothing.
    std::vector<std::int32_t> amplitudes{300, -4};
    // The pattern waits 10, vibrates 20, waits 30 and vibrates 40, while a browser's list starts
    // with a vibration. It is recorded once although a repeat index of 1 was given, and the
    // amplitudes have no effect.
    Vibration::Vibrate({10, 20, 30, 40}, &amplitudes, 1, false);
    // Leaves no entry, since a predefined effect has no durations to hand to the page.
    Vibration::VibratePredefined(0, false);
    EXPECT_EQ(page.played, (Lines{"20", "30", "50", "cancel", "40", "0,10,20,30,40"}));
    EXPECT_TRUE(Vibration::HasVibrator());
    EXPECT_FALSE(Vibration::HasAmplitudeControl());
  }
  {
    // A browser or device without a vibrator: nothing, silently.
    RecordingPage page(false);
    Util::Haptic(HapticStrength::Heavy);
    Vibration::Cancel();
    EXPECT_TRUE(page.played.empty());
    EXPECT_FALSE(Vibration::HasVibrator());
  }
  ResetStaticState();
}

TEST(Vibration, TheSceneLoadGivesBackTheHeldReferencesAndStartsOver) {
  Device device(Api(30));
  Util::Haptic(HapticStrength::Medium);
  ASSERT_TRUE(Vibration::isInitialized);
  // Besides giving the references back, the reset forgets the device: the level reads 1 again
  // until the next request initialises Vibration anew.
  ResetStaticState();
  EXPECT_TRUE(device.java.LiveReferences().empty());
  EXPECT_FALSE(Vibration::isInitialized);
  EXPECT_EQ(Vibration::GetApiLevel(), 1);
  Util::Haptic(HapticStrength::Medium);
  // One pulse from before the reset and one from after it, so the fresh initialisation found a
  // working vibrator again.
  EXPECT_EQ(device.Played().size(), 2u);
  EXPECT_TRUE(device.java.Problems().empty()) << device.java.Problems().front();
}

TEST(Vibration, ParsePatternReadsCommaSeparatedDurations) {
  struct Case {
    std::string_view text;
    std::vector<std::int64_t> durations;
  };
  // Blanks around a number are ignored and a plus sign is accepted. A piece that is negative,
  // missing, not wholly a number or above 2147483647 becomes 0 and is not dropped, so later
  // durations keep their places and pauses do not turn into pulses.
  const Case cases[] = {
      {"100, -5, word", {100, 0, 0}},
      {"", {}},
      {"  30  ", {30}},
      {"1,,2", {1, 0, 2}},
      {"+7, 2147483647, 2147483648, 12ms", {7, 2147483647, 0, 0}},
      {" ", {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Vibration::ParsePattern(c.text), c.durations) << '"' << c.text << '"';
}

}  // namespace
}  // namespace game
