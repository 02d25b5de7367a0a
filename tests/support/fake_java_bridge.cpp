/*
 * Simulates the Java objects behind Android's vibration calls, in memory and driven by a
 * FakeDevice description. Lookups and factory calls hand out numbered references; a call on one
 * goes through Use, is recorded, and is then matched by method name and JNI signature, with Offers
 * checking the API level where a method came later. Misuse is added to problems_ and answered with
 * an empty result, while things a device may simply lack give an empty result and no problem.
 * Released objects stay in the table, so later use or a second release can be recognised.
 */
#include "tests/support/fake_java_bridge.h"

namespace rp::android {

namespace {
constexpr std::string_view kVersion = "android.os.Build$VERSION";
constexpr std::string_view kEffect = "android.os.VibrationEffect";

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  // The separator goes before every part but the first: "5L" and "-1" give "5L, -1", and an empty
  // list gives an empty string.
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
  return out;
}
}  // namespace

FakeJavaBridge::FakeJavaBridge(FakeDevice device) : device_(device) {}

// Every call takes a new handle, so looking up the same class twice gives two references, and each
// has to be released.
JavaRef FakeJavaBridge::Make(Kind kind, std::string label) {
  JavaRef ref(next_++);
  objects_.emplace(ref.Handle(), Object{kind, std::move(label)});
  return ref;
}

// Turns a reference into its object, or notes the problem and returns null, so that callers only
// have to return their own empty result. The pointer refers to the entry in objects_, not to a
// copy.
const FakeJavaBridge::Object* FakeJavaBridge::Use(JavaRef ref, std::string_view what) {
  auto it = objects_.find(ref.Handle());
  if (!ref || it == objects_.end()) {
    problems_.push_back(std::string(what) + " on an empty or unknown reference");
    return nullptr;
  }
  if (it->second.released) {
    problems_.push_back(std::string(what) + " on released " + it->second.label);
    return nullptr;
  }
  return &it->second;
}

// The case numbers are positions in the JavaArg variant, so reordering its alternatives would
// break this. The L suffix keeps the two integer types apart in the log: 100 is written "100L" for
// the first and "100" for the second, and arrays follow suit, as in "[0L, 100L]".
std::string FakeJavaBridge::ArgText(const JavaArg& arg) const {
  switch (arg.index()) {
    case 0: return std::to_string(std::get<0>(arg)) + "L";
    case 1: return std::to_string(std::get<1>(arg));
    case 2: {
      std::vector<std::string> parts;
      for (auto v : std::get<2>(arg)) parts.push_back(std::to_string(v) + "L");
      return std::string("[").append(Join(parts)).append("]");
    }
    case 3: {
      std::vector<std::string> parts;
      for (auto v : std::get<3>(arg)) parts.push_back(std::to_string(v));
      return std::string("[").append(Join(parts)).append("]");
    }
    case 4: {
      // Uses Label and not Use, so writing the log never adds a problem, even for a released
      // reference.
      JavaRef ref = std::get<4>(arg).ref;
      return ref ? Label(ref) : "null";
    }
    case 5: return "\"" + std::get<5>(arg) + "\"";
  }
  return "?";
}

// Callers record before they match the method, so calls that turn out not to exist are in the log
// too. The result is a reference to the newest entry; the caller that uses it copies what it needs
// straight away.
const FakeJavaBridge::Call& FakeJavaBridge::Record(const std::string& receiver, std::string_view method,
                                                  JavaArgs args, std::string_view result) {
  std::vector<std::string> texts;
  for (const JavaArg& a : args) texts.push_back(ArgText(a));
  calls_.push_back(Call{receiver, std::string(method), {args.begin(), args.end()}, JniSignature(args, result), Join(texts)});
  return calls_.back();
}

bool FakeJavaBridge::Offers(std::string_view method, const std::string& signature, int minApi) {
  // The level that introduced the method counts: with minApi 26, level 26 passes and 25 is
  // reported.
  if (device_.apiLevel >= minApi) return true;
  problems_.push_back(std::string(method) + signature + " does not exist at API level " +
                      std::to_string(device_.apiLevel));
  return false;
}

std::vector<std::string> FakeJavaBridge::CallLog() const {
  std::vector<std::string> out;
  for (const Call& call : calls_) out.push_back(call.Describe());
  return out;
}

JavaRef FakeJavaBridge::FindClass(std::string_view className) {
  // A class that cannot be found is an ordinary answer, so no problem is noted on this path.
  if (!device_.isAndroid) return {};
  if (className == kVersion) return Make(Kind::Class, std::string(className));
  // The effect class came with API level 26; before it the lookup fails.
  if (className == kEffect && device_.apiLevel >= 26) return Make(Kind::Class, std::string(className));
  return {};
}

std::optional<std::int32_t> FakeJavaBridge::GetStaticIntField(JavaRef javaClass, std::string_view field) {
  const Object* cls = Use(javaClass, "static field " + std::string(field));
  if (!cls) return std::nullopt;
  // Noted before the field is looked up, so failed reads are listed as well.
  fieldReads_.push_back(cls->label + "." + std::string(field));
  if (cls->label == kVersion && field == "SDK_INT") return device_.apiLevel;
  if (cls->label == kEffect) {
    if (field == "DEFAULT_AMPLITUDE") return device_.defaultAmplitude;
    // The predefined effects came with API level 29.
    if (device_.apiLevel >= 29) {
      // Below level 29 these names fall through to the problem at the end, like a field that does
      // not exist.
      if (field == "EFFECT_CLICK") return device_.effectClick;
      if (field == "EFFECT_DOUBLE_CLICK") return device_.effectDoubleClick;
      if (field == "EFFECT_TICK") return device_.effectTick;
      if (field == "EFFECT_HEAVY_CLICK") return device_.effectHeavyClick;
    }
  }
  problems_.push_back("no static int field " + cls->label + "." + std::string(field) + " at API level " +
                      std::to_string(device_.apiLevel));
  return std::nullopt;
}

JavaRef FakeJavaBridge::CurrentActivity() {
  // Having no activity is a state of the device, not misuse by the caller.
  if (!device_.isAndroid || !device_.hasActivity) return {};
  return Make(Kind::Activity, "activity");
}

JavaRef FakeJavaBridge::CallStaticObjectMethod(JavaRef javaClass, std::string_view method,
                                               std::string_view returnClass, JavaArgs args) {
  const Object* cls = Use(javaClass, "static call " + std::string(method));
  if (!cls) return {};
  std::string receiver = cls->label;
  const Call& call = Record(receiver, method, args, returnClass);
  std::string sig = call.signature;
  // An effect is labelled with the call that made it, so the log entry of a later vibrate shows
  // how its effect was built.
  std::string label = call.Describe();
  if (receiver == kEffect && returnClass == kEffect) {
    if (method == "createOneShot" && sig == "(JI)Landroid/os/VibrationEffect;")
      return Offers(method, sig, 26) ? Make(Kind::Effect, label) : JavaRef{};
    // Two overloads: timings with a repeat index, or timings, amplitudes and a repeat index.
    if (method == "createWaveform" && (sig == "([JI)Landroid/os/VibrationEffect;" ||
                                       sig == "([J[II)Landroid/os/VibrationEffect;"))
      return Offers(method, sig, 26) ? Make(Kind::Effect, label) : JavaRef{};
    if (method == "createPredefined" && sig == "(I)Landroid/os/VibrationEffect;")
      return Offers(method, sig, 29) ? Make(Kind::Effect, label) : JavaRef{};
  }
  problems_.push_back("no static method " + receiver + "." + std::string(method) + sig);
  return {};
}

JavaRef FakeJavaBridge::CallObjectMethod(JavaRef object, std::string_view method, std::string_view returnClass,
                                         JavaArgs args) {
  const Object* obj = Use(object, "call " + std::string(method));
  if (!obj) return {};
  Kind kind = obj->kind;
  Record(obj->label, method, args, returnClass);
  std::string sig = JniSignature(args, returnClass);
  // The declared return type is Object, so a caller that names the vibrator's own class as the
  // return class finds no method. Matching the signature first also ensures that args[0] exists.
  if (kind == Kind::Activity && method == "getSystemService" && sig == "(Ljava/lang/String;)Ljava/lang/Object;") {
    if (std::get<std::string>(args[0]) == "vibrator" && device_.hasVibratorService)
      return Make(Kind::Vibrator, "vibrator");
    // An absent service is an empty reference without a problem, as getSystemService returns null
    // for one.
    return {};
  }
  problems_.push_back("no method " + obj->label + "." + std::string(method) + sig);
  return {};
}

std::optional<bool> FakeJavaBridge::CallBooleanMethod(JavaRef object, std::string_view method, JavaArgs args) {
  const Object* obj = Use(object, "call " + std::string(method));
  // An empty optional means the call itself failed, which callers can tell apart from an answer of
  // false.
  if (!obj) return std::nullopt;
  Kind kind = obj->kind;
  std::string label = obj->label;
  Record(label, method, args, "Z");
  std::string sig = JniSignature(args, "Z");
  if (kind == Kind::Vibrator && sig == "()Z") {
    if (method == "hasVibrator") return device_.hasVibrator;
    // Below level 26 this gives a problem and an empty optional, not false.
    if (method == "hasAmplitudeControl")
      return Offers(method, sig, 26) ? std::optional<bool>(device_.hasAmplitudeControl) : std::nullopt;
  }
  problems_.push_back("no method " + label + "." + std::string(method) + sig);
  return std::nullopt;
}

bool FakeJavaBridge::CallVoidMethod(JavaRef object, std::string_view method, JavaArgs args) {
  const Object* obj = Use(object, "call " + std::string(method));
  if (!obj) return false;
  Kind kind = obj->kind;
  std::string label = obj->label;
  Record(label, method, args, "V");
  std::string sig = JniSignature(args, "V");
  if (kind == Kind::Vibrator) {
    if (method == "cancel" && sig == "()V") return true;
    // The overloads taking a duration, or a pattern with a repeat index, are accepted at every API
    // level; only the effect overload below is checked.
    if (method == "vibrate" && (sig == "(J)V" || sig == "([JI)V")) return true;
    if (method == "vibrate" && sig == "(Landroid/os/VibrationEffect;)V") {
      JavaRef effect = std::get<JavaObjectArg>(args[0]).ref;
      const Object* e = Use(effect, "vibrate");
      // A released or unknown effect leaves two problems, one from Use and one from here. A live
      // reference of another kind leaves only this one.
      if (!e || e->kind != Kind::Effect) {
        problems_.push_back("vibrate with something that is not a live vibration effect");
        return false;
      }
      return Offers(method, sig, 26);
    }
  }
  problems_.push_back("no method " + label + "." + std::string(method) + sig);
  return false;
}

void FakeJavaBridge::Release(JavaRef ref) {
  // Like JNI, giving back nothing is harmless.
  if (!ref) return;
  auto it = objects_.find(ref.Handle());
  if (it == objects_.end()) {
    problems_.push_back("release of an unknown reference");
    return;
  }
  if (it->second.released) {
    problems_.push_back("second release of " + it->second.label);
    return;
  }
  // Marked, not erased: the label is still needed to name the object if it is used or released
  // again.
  it->second.released = true;
}

// Also answers for released objects and never notes a problem.
std::string FakeJavaBridge::Label(JavaRef ref) const {
  auto it = objects_.find(ref.Handle());
  return it == objects_.end() ? "unknown" : it->second.label;
}

// Lists what was handed out and not given back, one label per reference, so a class looked up
// twice and released once still appears once.
std::vector<std::string> FakeJavaBridge::LiveReferences() const {
  std::vector<std::string> out;
  for (const auto& [handle, obj] : objects_)
    if (!obj.released) out.push_back(obj.label);
  return out;
}

// Counts objects, not calls to Release: a second release of the same reference does not raise it.
int FakeJavaBridge::ReleasedCount() const {
  int n = 0;
  for (const auto& [handle, obj] : objects_) n += obj.released ? 1 : 0;
  return n;
}

}  // namespace rp::android
