#pragma once
// The game's door to the platform's Java classes: classes by name, static int fields, static
// and instance calls with typed arguments, and explicit release of every reference handed out.
// On platforms other than Android the installed bridge answers IsAndroid() false and every
// request gives nothing.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rp::android {

// An owned reference to a Java class or object; empty when a lookup or call gave nothing.
// The holder gives it back with JavaBridge::Release.
class JavaRef {
 public:
  constexpr JavaRef() = default;
  constexpr explicit JavaRef(std::uintptr_t handle) : handle_(handle) {}
  constexpr std::uintptr_t Handle() const { return handle_; }
  constexpr explicit operator bool() const { return handle_ != 0; }
  friend constexpr bool operator==(JavaRef, JavaRef) = default;

 private:
  std::uintptr_t handle_ = 0;
};

// An object argument names the class the Java method declares for it ("android.os.VibrationEffect").
struct JavaObjectArg {
  JavaRef ref;
  std::string className;
  friend bool operator==(const JavaObjectArg&, const JavaObjectArg&) = default;
};

// long, int, long[], int[], object, String.
using JavaArg = std::variant<std::int64_t, std::int32_t, std::vector<std::int64_t>, std::vector<std::int32_t>,
                             JavaObjectArg, std::string>;

inline JavaArg JLong(std::int64_t v) { return JavaArg(std::in_place_index<0>, v); }
inline JavaArg JInt(std::int32_t v) { return JavaArg(std::in_place_index<1>, v); }
inline JavaArg JLongArray(std::vector<std::int64_t> v) { return JavaArg(std::in_place_index<2>, std::move(v)); }
inline JavaArg JIntArray(std::vector<std::int32_t> v) { return JavaArg(std::in_place_index<3>, std::move(v)); }
inline JavaArg JObject(JavaRef ref, std::string className) {
  return JavaArg(std::in_place_index<4>, JavaObjectArg{ref, std::move(className)});
}
inline JavaArg JString(std::string v) { return JavaArg(std::in_place_index<5>, std::move(v)); }

using JavaArgs = std::span<const JavaArg>;

class JavaBridge {
 public:
  virtual ~JavaBridge() = default;

  virtual bool IsAndroid() const = 0;
  // Dotted name with '$' for nested classes: "android.os.Build$VERSION".
  virtual JavaRef FindClass(std::string_view className) = 0;
  virtual std::optional<std::int32_t> GetStaticIntField(JavaRef javaClass, std::string_view field) = 0;
  // The application's current activity, or empty when there is none.
  virtual JavaRef CurrentActivity() = 0;

  // `returnClass` is the class the method declares as its result. A Java exception, a missing
  // method or an empty receiver gives an empty reference, false or nullopt.
  virtual JavaRef CallStaticObjectMethod(JavaRef javaClass, std::string_view method, std::string_view returnClass,
                                         JavaArgs args) = 0;
  virtual JavaRef CallObjectMethod(JavaRef object, std::string_view method, std::string_view returnClass,
                                   JavaArgs args) = 0;
  virtual std::optional<bool> CallBooleanMethod(JavaRef object, std::string_view method, JavaArgs args) = 0;
  // True when the method ran without an exception.
  virtual bool CallVoidMethod(JavaRef object, std::string_view method, JavaArgs args) = 0;

  virtual void Release(JavaRef ref) = 0;
};

// A bridge for platforms without Java: not Android, and every request gives nothing.
class NoJavaBridge final : public JavaBridge {
 public:
  bool IsAndroid() const override { return false; }
  JavaRef FindClass(std::string_view) override { return {}; }
  std::optional<std::int32_t> GetStaticIntField(JavaRef, std::string_view) override { return std::nullopt; }
  JavaRef CurrentActivity() override { return {}; }
  JavaRef CallStaticObjectMethod(JavaRef, std::string_view, std::string_view, JavaArgs) override { return {}; }
  JavaRef CallObjectMethod(JavaRef, std::string_view, std::string_view, JavaArgs) override { return {}; }
  std::optional<bool> CallBooleanMethod(JavaRef, std::string_view, JavaArgs) override { return std::nullopt; }
  bool CallVoidMethod(JavaRef, std::string_view, JavaArgs) override { return false; }
  void Release(JavaRef) override {}
};

// True in a build for Android.
constexpr bool IsAndroidBuild() {
#if defined(__ANDROID__)
  return true;
#else
  return false;
#endif
}

// The bridge game code talks to. Until the platform (or a test) installs one, a NoJavaBridge.
JavaBridge& Java();
// Not owned; null restores the NoJavaBridge. Main thread, before the calls that use it.
void InstallJavaBridge(JavaBridge* bridge);

// JNI spelling of a dotted class name: "android/os/Build$VERSION".
std::string JniClassName(std::string_view dotted);
// The JNI method signature for the arguments and a result of "V", "Z" or a dotted class name.
std::string JniSignature(JavaArgs args, std::string_view result);

}  // namespace rp::android
