#pragma once
// The Java bridge over JNI, for Android builds (and a desktop JVM in its own test). Every
// reference it hands out is a global reference, valid on any thread until Release.
#if defined(__ANDROID__) || defined(RINGPEG_HOST_JNI)
#include <jni.h>

#include <functional>

#include "plugins/android/java_bridge.h"

namespace rp::android {

class JniJavaBridge final : public JavaBridge {
 public:
  // `activity` returns a local or global reference to the current activity, or null; the
  // platform layer knows where its activity lives.
  JniJavaBridge(JavaVM* vm, std::function<jobject(JNIEnv*)> activity);

  bool IsAndroid() const override { return true; }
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

 private:
  JNIEnv* Env();
  JavaRef Keep(JNIEnv* env, jobject local);

  JavaVM* vm_;
  std::function<jobject(JNIEnv*)> activity_;
};

}  // namespace rp::android
#endif
