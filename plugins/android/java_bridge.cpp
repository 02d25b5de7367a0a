/*
 * Holds the process-wide bridge pointer, with a do-nothing bridge behind it, and spells class
 * names and method signatures the way JNI lookups expect them.
 */
#include "plugins/android/java_bridge.h"

#include <atomic>

namespace rp::android {

namespace {
NoJavaBridge noBridge;
std::atomic<JavaBridge*> installed{nullptr};

// Joins the call operators of several lambdas into one overload set, so std::visit can pick one by
// the type an argument holds.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Older compilers need the guide to deduce from the lambdas.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;
}  // namespace

// Falls back to noBridge while nothing is installed, so callers need no null test.
JavaBridge& Java() {
  JavaBridge* bridge = installed.load();
  return bridge ? *bridge : noBridge;
}

void InstallJavaBridge(JavaBridge* bridge) { installed.store(bridge); }

std::string JniClassName(std::string_view dotted) {
  std::string out(dotted);
  for (char& c : out)
    if (c == '.') c = '/';
  return out;
}

// A long and an "android.os.VibrationEffect" object with result "V" give
// "(JLandroid/os/VibrationEffect;)V".
std::string JniSignature(JavaArgs args, std::string_view result) {
  std::string sig = "(";
  for (const JavaArg& arg : args) {
    sig += std::visit(Overloaded{[](std::int64_t) { return std::string("J"); },
                                 [](std::int32_t) { return std::string("I"); },
                                 [](const std::vector<std::int64_t>&) { return std::string("[J"); },
                                 [](const std::vector<std::int32_t>&) { return std::string("[I"); },
                                 [](const JavaObjectArg& o) { return std::string("L").append(JniClassName(o.className)).append(";"); },
                                 [](const std::string&) { return std::string("Ljava/lang/String;"); }},
                      arg);
  }
  sig += ")";
  // Only these four results count as primitive codes; other text is spelled as a class name.
  if (result == "V" || result == "Z" || result == "I" || result == "J")
    sig += result;
  else
    sig.append("L").append(JniClassName(result)).append(";");
  return sig;
}

}  // namespace rp::android
