#pragma once
// A Java bridge that plays an Android device for tests: its API level, whether it has an
// activity and a vibrator, amplitude control and the vibration-effect constants. It records
// every call with its arguments and every reference it hands out or gets back, and notes
// every misuse (a call the device's API level lacks, a wrong signature, a reference used or
// released after its release) in Problems().
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "plugins/android/java_bridge.h"

namespace rp::android {

struct FakeDevice {
  bool isAndroid = true;
  int apiLevel = 30;
  bool hasActivity = true;
  // Whether the activity's "getSystemService"("vibrator") gives a service at all.
  bool hasVibratorService = true;
  // The service's "hasVibrator" and "hasAmplitudeControl" answers.
  bool hasVibrator = true;
  bool hasAmplitudeControl = true;
  // android.os.VibrationEffect's constants, as the platform defines them.
  std::int32_t defaultAmplitude = -1;
  std::int32_t effectClick = 0;
  std::int32_t effectDoubleClick = 1;
  std::int32_t effectTick = 2;
  std::int32_t effectHeavyClick = 5;
};

class FakeJavaBridge final : public JavaBridge {
 public:
  explicit FakeJavaBridge(FakeDevice device = {});

  FakeDevice& Device() { return device_; }

  bool IsAndroid() const override { return device_.isAndroid; }
  JavaRef FindClass(std::string_view className) override;
  std::optional<std::int32_t> GetStaticIntField(JavaRef javaClass, std::string_view field) override;
  JavaRef CurrentActivity() override;
  JavaRef CallStaticObjectMethod(JavaRef javaClass, std::string_view method, std::string_view returnClass,
                                 JavaArgs args) override;
  JavaRef CallObjectMethod(JavaRef object, std::string_view method, std::string_view returnClass,
                           JavaArgs args) override;
  std::optional<bool> CallBooleanMethod(JavaRef object, std::string_view method, JavaArgs args) override;
  bool CallVoidMethod(JavaRef object, std::string_view method, JavaArgs args) override;
  void Release(JavaRef ref) override;

  struct Call {
    std::string receiver;  // the class name, or the object's label
    std::string method;
    std::vector<JavaArg> args;
    // JNI form: "(JI)Landroid/os/VibrationEffect;".
    std::string signature;
    // The arguments as values: "30L, 60"; objects by their labels.
    std::string argText;
    // "vibrator.vibrate(android.os.VibrationEffect.createOneShot(30L, 60))"
    std::string Describe() const { return receiver + "." + method + "(" + argText + ")"; }
  };
  // Method calls, static and instance, in order.
  const std::vector<Call>& Calls() const { return calls_; }
  std::vector<std::string> CallLog() const;
  // Static field reads, "android.os.Build$VERSION.SDK_INT", in order.
  const std::vector<std::string>& FieldReads() const { return fieldReads_; }

  // What a reference stands for: a class name, "activity", "vibrator", or the call that
  // created an effect.
  std::string Label(JavaRef ref) const;
  // Labels of references handed out and not yet released, in creation order.
  std::vector<std::string> LiveReferences() const;
  int CreatedCount() const { return static_cast<int>(objects_.size()); }
  int ReleasedCount() const;
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  enum class Kind { Class, Activity, Vibrator, Effect };
  struct Object {
    Kind kind;
    std::string label;
    bool released = false;
  };
  JavaRef Make(Kind kind, std::string label);
  const Object* Use(JavaRef ref, std::string_view what);
  const Call& Record(const std::string& receiver, std::string_view method, JavaArgs args, std::string_view result);
  bool Offers(std::string_view method, const std::string& signature, int minApi);
  std::string ArgText(const JavaArg& arg) const;

  FakeDevice device_;
  std::map<std::uintptr_t, Object> objects_;
  std::uintptr_t next_ = 1;
  std::vector<Call> calls_;
  std::vector<std::string> fieldReads_;
  std::vector<std::string> problems_;
};

}  // namespace rp::android
