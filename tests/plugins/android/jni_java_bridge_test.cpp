// The JNI bridge against a real JVM, through classes every JVM has: argument marshalling,
// results, Java exceptions and missing members turned into empty results, thread attachment.
#include "plugins/android/jni_java_bridge.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>

namespace rp::android {
namespace {

JavaVM* Vm() {
  static JavaVM* vm = [] {
    JavaVM* created = nullptr;
    JNIEnv* env = nullptr;
    JavaVMOption options[] = {{const_cast<char*>("-Xrs"), nullptr}};
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = 1;
    args.options = options;
    if (JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&env), &args) != JNI_OK) return static_cast<JavaVM*>(nullptr);
    return created;
  }();
  return vm;
}

class JniBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Vm(), nullptr) << "the JVM did not start";
    // The "activity" is a string, so the test can tell it came through.
    bridge = std::make_unique<JniJavaBridge>(Vm(), [](JNIEnv* env) -> jobject { return env->NewStringUTF("activity"); });
  }
  // Whether a Java String reference holds `text`.
  bool Holds(JavaRef str, const std::string& text) {
    JavaArg arg[] = {JString(text)};
    return bridge->CallBooleanMethod(str, "equalsIgnoreCase", arg) == true;
  }
  std::unique_ptr<JniJavaBridge> bridge;
};

TEST_F(JniBridge, StaticFieldsAndClasses) {
  JavaRef integer = bridge->FindClass("java.lang.Integer");
  ASSERT_TRUE(integer);
  EXPECT_EQ(bridge->GetStaticIntField(integer, "MAX_VALUE"), INT_MAX);
  EXPECT_EQ(bridge->GetStaticIntField(integer, "NO_SUCH_FIELD"), std::nullopt);
  EXPECT_FALSE(bridge->FindClass("no.such.Clazz"));
  // Nested classes use '$'.
  EXPECT_TRUE(bridge->FindClass("java.util.Map$Entry"));
  // Failures above left no pending exception behind.
  EXPECT_EQ(bridge->GetStaticIntField(integer, "MIN_VALUE"), INT_MIN);
  bridge->Release(integer);
}

TEST_F(JniBridge, ArgumentsOfEveryKindArrive) {
  JavaRef arrays = bridge->FindClass("java.util.Arrays");
  JavaRef longs = bridge->FindClass("java.lang.Long");
  JavaRef integers = bridge->FindClass("java.lang.Integer");
  JavaRef objects = bridge->FindClass("java.util.Objects");
  struct Case {
    JavaRef cls;
    const char* method;
    std::vector<JavaArg> args;
    std::string expected;
  };
  const Case cases[] = {
      {arrays, "toString", {JLongArray({1, -2, 1LL << 40})}, "[1, -2, 1099511627776]"},
      {arrays, "toString", {JIntArray({50, 60, 100})}, "[50, 60, 100]"},
      {longs, "toString", {JLong(-(1LL << 40))}, "-1099511627776"},
      {integers, "toString", {JInt(255), JInt(16)}, "ff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    JavaRef text = bridge->CallStaticObjectMethod(c.cls, c.method, "java.lang.String", c.args);
    ASSERT_TRUE(text);
    EXPECT_TRUE(Holds(text, c.expected));
    EXPECT_FALSE(Holds(text, c.expected + "0"));
    bridge->Release(text);
  }
  // An object argument passes the very object.
  JavaRef activity = bridge->CurrentActivity();
  ASSERT_TRUE(activity);
  JavaArg object[] = {JObject(activity, "java.lang.Object")};
  JavaRef same = bridge->CallStaticObjectMethod(objects, "toString", "java.lang.String", object);
  EXPECT_TRUE(Holds(same, "activity"));
  for (JavaRef r : {same, activity, arrays, longs, integers, objects}) bridge->Release(r);
}

TEST_F(JniBridge, InstanceCallsAndFailures) {
  JavaRef activity = bridge->CurrentActivity();
  JavaArg suffix[] = {JString("!")};
  JavaRef joined = bridge->CallObjectMethod(activity, "concat", "java.lang.String", suffix);
  EXPECT_TRUE(Holds(joined, "activity!"));
  EXPECT_EQ(bridge->CallBooleanMethod(activity, "isEmpty", {}), false);

  JavaRef threads = bridge->FindClass("java.lang.Thread");
  JavaRef current = bridge->CallStaticObjectMethod(threads, "currentThread", "java.lang.Thread", {});
  JavaArg name[] = {JString("bridge test")};
  EXPECT_TRUE(bridge->CallVoidMethod(current, "setName", name));
  JavaRef got = bridge->CallObjectMethod(current, "getName", "java.lang.String", {});
  EXPECT_TRUE(Holds(got, "bridge test"));

  // A thrown exception, a missing method and an empty receiver all give nothing.
  JavaRef longs = bridge->FindClass("java.lang.Long");
  JavaArg notNumber[] = {JString("twelve")};
  EXPECT_FALSE(bridge->CallStaticObjectMethod(longs, "valueOf", "java.lang.Long", notNumber));
  EXPECT_FALSE(bridge->CallObjectMethod(activity, "noSuchMethod", "java.lang.String", {}));
  EXPECT_EQ(bridge->CallBooleanMethod(JavaRef{}, "isEmpty", {}), std::nullopt);
  EXPECT_FALSE(bridge->CallVoidMethod(activity, "noSuchMethod", {}));
  // And the bridge still works after them.
  EXPECT_EQ(bridge->CallBooleanMethod(activity, "isEmpty", {}), false);
  for (JavaRef r : {activity, joined, threads, current, got, longs}) bridge->Release(r);
}

// References are global: made on one thread, used on another that the bridge attaches itself.
TEST_F(JniBridge, WorksFromAThreadItAttaches) {
  JavaRef integer = bridge->FindClass("java.lang.Integer");
  std::optional<std::int32_t> seen;
  bool found = false;
  std::thread other([&] {
    seen = bridge->GetStaticIntField(integer, "MAX_VALUE");
    JavaRef local = bridge->FindClass("java.lang.Long");
    found = static_cast<bool>(local);
    bridge->Release(local);
  });
  other.join();
  EXPECT_EQ(seen, INT_MAX);
  EXPECT_TRUE(found);
  bridge->Release(integer);
}

}  // namespace
}  // namespace rp::android
