/*
 * Pins down what the fake bridge answers, records and reports as misuse, so that tests built on it
 * can trust its logs. Most cases set up a FakeDevice, pass it to a FakeJavaBridge, make bridge
 * calls and compare the outcome with exact text, so wording and order both count. The last two
 * cases turn to the interface itself: the JNI signature built from argument types, and the shared
 * bridge that Java() returns and InstallJavaBridge swaps.
 */
#include "tests/support/fake_java_bridge.h"

#include <gtest/gtest.h>

namespace rp::android {
namespace {

using Lines = std::vector<std::string>;
constexpr const char* kEffect = "android.os.VibrationEffect";

// The walk a haptics request takes on a current device: version, activity, vibrator, effect
// class and constants, then one effect made, played and given back.
TEST(FakeJavaBridge, PlaysADeviceAndRecordsEveryCall) {
  FakeJavaBridge java;
  ASSERT_TRUE(java.IsAndroid());
  JavaRef version = java.FindClass("android.os.Build$VERSION");
  EXPECT_EQ(java.GetStaticIntField(version, "SDK_INT"), 30);
  java.Release(version);
  JavaRef activity = java.CurrentActivity();
  ASSERT_TRUE(activity);
  JavaArg service[] = {JString("vibrator")};
  JavaRef vibrator = java.CallObjectMethod(activity, "getSystemService", "java.lang.Object", service);
  ASSERT_TRUE(vibrator);
  // The vibrator stays usable after the activity it came from is released; each reference has its
  // own lifetime.
  java.Release(activity);
  JavaRef effects = java.FindClass(kEffect);
  ASSERT_TRUE(effects);
  EXPECT_EQ(java.GetStaticIntField(effects, "DEFAULT_AMPLITUDE"), -1);
  EXPECT_EQ(java.GetStaticIntField(effects, "EFFECT_HEAVY_CLICK"), 5);
  EXPECT_EQ(java.CallBooleanMethod(vibrator, "hasVibrator", {}), true);
  EXPECT_EQ(java.CallBooleanMethod(vibrator, "hasAmplitudeControl", {}), true);

  JavaArg oneShot[] = {JLong(30), JInt(60)};
  JavaRef effect = java.CallStaticObjectMethod(effects, "createOneShot", kEffect, oneShot);
  ASSERT_TRUE(effect);
  JavaArg play[] = {JObject(effect, kEffect)};
  EXPECT_TRUE(java.CallVoidMethod(vibrator, "vibrate", play));
  java.Release(effect);
  // The pattern form needs no effect object: the timings and the repeat index go straight to
  // vibrate, and -1 means no repeat.
  JavaArg pattern[] = {JLongArray({0, 20, 40}), JInt(-1)};
  EXPECT_TRUE(java.CallVoidMethod(vibrator, "vibrate", pattern));
  EXPECT_TRUE(java.CallVoidMethod(vibrator, "cancel", {}));

  EXPECT_EQ(java.CallLog(), (Lines{
                                "activity.getSystemService(\"vibrator\")",
                                "vibrator.hasVibrator()",
                                "vibrator.hasAmplitudeControl()",
                                "android.os.VibrationEffect.createOneShot(30L, 60)",
                                "vibrator.vibrate(android.os.VibrationEffect.createOneShot(30L, 60))",
                                "vibrator.vibrate([0L, 20L, 40L], -1)",
                                "vibrator.cancel()",
                            }));
  EXPECT_EQ(java.Calls()[3].signature, "(JI)Landroid/os/VibrationEffect;");
  EXPECT_EQ(java.FieldReads(), (Lines{"android.os.Build$VERSION.SDK_INT", "android.os.VibrationEffect.DEFAULT_AMPLITUDE",
                                      "android.os.VibrationEffect.EFFECT_HEAVY_CLICK"}));
  // Five references were made: version, activity, vibrator, effects and effect. Version, activity
  // and effect were given back, which leaves two live.
  EXPECT_EQ(java.LiveReferences(), (Lines{"vibrator", kEffect}));
  EXPECT_EQ(java.CreatedCount(), 5);
  EXPECT_EQ(java.ReleasedCount(), 3);
  // The streamed text is evaluated only when the check fails, so element 0 is read only if a
  // problem exists.
  EXPECT_TRUE(java.Problems().empty()) << java.Problems()[0];
}

// What an older device lacks is missing here too, and using it is noted as a problem.
TEST(FakeJavaBridge, ApiLevelDecidesWhatExists) {
  struct Case {
    int api;
    bool effectClass;
    bool predefined;
  };
  // The levels sit on both sides of each threshold: 25 and 26 for the effect class, 28 and 29 for
  // predefined effects.
  for (const Case& c : {Case{25, false, false}, Case{26, true, false}, Case{28, true, false}, Case{29, true, true}}) {
    SCOPED_TRACE(c.api);
    FakeDevice device;
    device.apiLevel = c.api;
    FakeJavaBridge java(device);
    JavaRef effects = java.FindClass(kEffect);
    EXPECT_EQ(static_cast<bool>(effects), c.effectClass);
    if (!effects) continue;
    EXPECT_EQ(java.GetStaticIntField(effects, "EFFECT_CLICK").has_value(), c.predefined);
    JavaArg id[] = {JInt(0)};
    EXPECT_EQ(static_cast<bool>(java.CallStaticObjectMethod(effects, "createPredefined", kEffect, id)), c.predefined);
    // At 26 and 28 the class is found but EFFECT_CLICK and createPredefined are not, and asking
    // for them leaves a note.
    EXPECT_EQ(java.Problems().empty(), c.predefined);
  }
}

TEST(FakeJavaBridge, DeviceWithoutActivityOrVibrator) {
  FakeDevice device;
  device.hasActivity = false;
  EXPECT_FALSE(FakeJavaBridge(device).CurrentActivity());

  // The bridge takes its device by value, so changes made here reach only bridges built
  // afterwards.
  device.hasActivity = true;
  device.hasVibratorService = false;
  FakeJavaBridge java(device);
  JavaRef activity = java.CurrentActivity();
  JavaArg service[] = {JString("vibrator")};
  EXPECT_FALSE(java.CallObjectMethod(activity, "getSystemService", "java.lang.Object", service));

  // hasActivity is still true, so the missing activity below comes from isAndroid alone.
  device.isAndroid = false;
  FakeJavaBridge desktop(device);
  EXPECT_FALSE(desktop.IsAndroid());
  EXPECT_FALSE(desktop.FindClass("android.os.Build$VERSION"));
  EXPECT_FALSE(desktop.CurrentActivity());
}

TEST(FakeJavaBridge, MisuseIsNoted) {
  FakeJavaBridge java;
  JavaRef activity = java.CurrentActivity();
  JavaArg service[] = {JString("vibrator")};
  JavaRef vibrator = java.CallObjectMethod(activity, "getSystemService", "java.lang.Object", service);
  JavaRef effects = java.FindClass(kEffect);
  JavaArg oneShot[] = {JLong(30), JInt(60)};
  JavaRef effect = java.CallStaticObjectMethod(effects, "createOneShot", kEffect, oneShot);
  java.Release(effect);

  // The variable still holds the released handle. Passing it notes two problems: the released
  // reference, and an argument that is no live effect.
  JavaArg play[] = {JObject(effect, kEffect)};
  EXPECT_FALSE(java.CallVoidMethod(vibrator, "vibrate", play));
  java.Release(effect);
  // An int where the platform takes a long is another method, which does not exist.
  JavaArg wrongType[] = {JInt(30)};
  EXPECT_FALSE(java.CallVoidMethod(vibrator, "vibrate", wrongType));
  // Argument order is part of the signature: this asks for (IJ), while the method is (JI).
  JavaArg swapped[] = {JInt(60), JLong(30)};
  EXPECT_FALSE(java.CallStaticObjectMethod(effects, "createOneShot", kEffect, swapped));
  java.Release(activity);
  EXPECT_FALSE(java.CallObjectMethod(activity, "getSystemService", "java.lang.Object", service));
  // Releasing a null reference is allowed and adds nothing to the list below.
  java.Release(JavaRef{});

  EXPECT_EQ(java.Problems(), (Lines{
                                 "vibrate on released android.os.VibrationEffect.createOneShot(30L, 60)",
                                 "vibrate with something that is not a live vibration effect",
                                 "second release of android.os.VibrationEffect.createOneShot(30L, 60)",
                                 "no method vibrator.vibrate(I)V",
                                 "no static method android.os.VibrationEffect.createOneShot(IJ)Landroid/os/VibrationEffect;",
                                 "call getSystemService on released activity",
                             }));
}

TEST(JavaBridge, SignaturesFollowTheArgumentTypes) {
  struct Case {
    std::vector<JavaArg> args;
    std::string result;
    std::string signature;
  };
  const Case cases[] = {
      {{}, "Z", "()Z"},
      {{JLong(1)}, "V", "(J)V"},
      {{JLongArray({1}), JIntArray({2}), JInt(-1)}, kEffect, "([J[II)Landroid/os/VibrationEffect;"},
      {{JString("vibrator")}, "java.lang.Object", "(Ljava/lang/String;)Ljava/lang/Object;"},
      {{JObject(JavaRef(7), "android.os.Build$VERSION")}, "V", "(Landroid/os/Build$VERSION;)V"},
  };
  for (const Case& c : cases) EXPECT_EQ(JniSignature(c.args, c.result), c.signature);
}

TEST(JavaBridge, InstalledBridgeAndThePlatformDefault) {
  EXPECT_FALSE(Java().IsAndroid());
  EXPECT_FALSE(Java().FindClass("android.os.Build$VERSION"));
  FakeJavaBridge fake;
  InstallJavaBridge(&fake);
  EXPECT_EQ(&Java(), &fake);
  // Null brings the default back. The fake is a local, so leaving it installed would let Java()
  // refer to a destroyed object.
  InstallJavaBridge(nullptr);
  EXPECT_FALSE(Java().IsAndroid());
}

}  // namespace
}  // namespace rp::android
