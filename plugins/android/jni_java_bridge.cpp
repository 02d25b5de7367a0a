/*
 * Carries out the bridge's requests through JNI. Each call gets the thread's JNIEnv from Env,
 * looks up the member by name and signature, converts the arguments with Arguments, and clears a
 * Java exception through Failed before it returns an empty result. Objects that come back as local
 * references pass through Keep, which trades them for global ones that the caller must hand to
 * Release. Method and field ids are looked up anew for each call, so the bridge holds no cache.
 */
#include "plugins/android/jni_java_bridge.h"

#if defined(__ANDROID__) || defined(RINGPEG_HOST_JNI)
#include <string>
#include <vector>

namespace rp::android {

namespace {

// Borrows the reference inside the JavaRef; no new one is made, so the result must not be deleted
// as a local.
jobject Obj(JavaRef ref) { return reinterpret_cast<jobject>(ref.Handle()); }

// A pending Java exception would make every later JNI call undefined; it is cleared and the
// call reports failure.
bool Failed(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

// JNI argument values for one call, with the local array and string objects they need.
class Arguments {
 public:
  Arguments(JNIEnv* env, JavaArgs args) : env_(env) {
    values_.reserve(args.size());
    for (const JavaArg& arg : args) {
      jvalue v{};
      // The case numbers are the positions of the types in JavaArg, so reordering that variant
      // means changing this switch as well.
      switch (arg.index()) {
        case 0: v.j = std::get<0>(arg); break;
        case 1: v.i = std::get<1>(arg); break;
        case 2: {
          const auto& a = std::get<2>(arg);
          jlongArray array = env->NewLongArray(static_cast<jsize>(a.size()));
          if (array) env->SetLongArrayRegion(array, 0, static_cast<jsize>(a.size()), reinterpret_cast<const jlong*>(a.data()));
          v.l = Local(array);
          break;
        }
        case 3: {
          const auto& a = std::get<3>(arg);
          jintArray array = env->NewIntArray(static_cast<jsize>(a.size()));
          if (array) env->SetIntArrayRegion(array, 0, static_cast<jsize>(a.size()), reinterpret_cast<const jint*>(a.data()));
          v.l = Local(array);
          break;
        }
        // An empty reference becomes a Java null and does not count as a failure. The object stays
        // the caller's, so it is not put into locals_.
        case 4: v.l = Obj(std::get<4>(arg).ref); break;
        case 5: v.l = Local(env->NewStringUTF(std::get<5>(arg).c_str())); break;
      }
      // Creating an array or string can leave an exception pending, which has to be cleared before
      // the next argument makes its own JNI calls.
      if (Failed(env)) ok_ = false;
      values_.push_back(v);
    }
  }
  // Deleted by hand because a natively attached thread has no Java frame whose return would free
  // them, so they would pile up until it detaches.
  ~Arguments() {
    for (jobject local : locals_) env_->DeleteLocalRef(local);
  }
  bool Ok() const { return ok_; }
  // Meaningful only when Ok() is true: a failed argument still takes its slot, to keep the
  // positions aligned.
  const jvalue* Values() const { return values_.data(); }

 private:
  // Takes ownership of a new local reference; null means that it could not be created and fails
  // the whole call.
  jobject Local(jobject o) {
    if (o) locals_.push_back(o);
    else ok_ = false;
    return o;
  }
  JNIEnv* env_;
  std::vector<jvalue> values_;
  std::vector<jobject> locals_;
  bool ok_ = true;
};

}  // namespace

// The VM is not owned and must outlive the bridge and the threads that Env attaches, which use it
// once more when they end.
JniJavaBridge::JniJavaBridge(JavaVM* vm, std::function<jobject(JNIEnv*)> activity)
    : vm_(vm), activity_(std::move(activity)) {}

JNIEnv* JniJavaBridge::Env() {
  JNIEnv* env = nullptr;
  // Threads that Java started, or that an earlier call attached, already have an environment and
  // leave here, so they get no detacher from this call.
  if (vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK) return env;
#if defined(__ANDROID__)
  // Android's jni.h declares the attach parameter as JNIEnv**, the desktop JDK's as void**.
  JNIEnv** out = &env;
#else
  void** out = reinterpret_cast<void**>(&env);
#endif
  if (vm_->AttachCurrentThread(out, nullptr) != JNI_OK) return nullptr;
  // A thread we attached must detach before it ends, or the runtime aborts the process.
  thread_local struct Detacher {
    JavaVM* vm = nullptr;
    ~Detacher() {
      if (vm) vm->DetachCurrentThread();
    }
  } detacher;
  detacher.vm = vm_;
  return env;
}

// Consumes the local reference. The global one is made first, since the local may be all that
// keeps the object alive; if that fails, the handle is 0 and the JavaRef is empty.
JavaRef JniJavaBridge::Keep(JNIEnv* env, jobject local) {
  if (!local) return {};
  jobject global = env->NewGlobalRef(local);
  env->DeleteLocalRef(local);
  return JavaRef(reinterpret_cast<std::uintptr_t>(global));
}

JavaRef JniJavaBridge::FindClass(std::string_view className) {
  JNIEnv* env = Env();
  if (!env) return {};
  jclass cls = env->FindClass(JniClassName(className).c_str());
  if (Failed(env)) return {};
  return Keep(env, cls);
}

std::optional<std::int32_t> JniJavaBridge::GetStaticIntField(JavaRef javaClass, std::string_view field) {
  JNIEnv* env = Env();
  if (!env || !javaClass) return std::nullopt;
  auto cls = static_cast<jclass>(Obj(javaClass));
  // The "I" signature matches int fields only; a field of another type raises a Java exception,
  // which ends as nullopt.
  jfieldID id = env->GetStaticFieldID(cls, std::string(field).c_str(), "I");
  if (Failed(env) || !id) return std::nullopt;
  jint value = env->GetStaticIntField(cls, id);
  if (Failed(env)) return std::nullopt;
  return value;
}

JavaRef JniJavaBridge::CurrentActivity() {
  JNIEnv* env = Env();
  if (!env || !activity_) return {};
  jobject activity = activity_(env);
  if (!activity) return {};
  // The provider may give a global reference that it keeps; ours is separate either way.
  jobject global = env->NewGlobalRef(activity);
  // Only a local reference is ours to delete; a global one still belongs to the provider.
  if (env->GetObjectRefType(activity) == JNILocalRefType) env->DeleteLocalRef(activity);
  return JavaRef(reinterpret_cast<std::uintptr_t>(global));
}

JavaRef JniJavaBridge::CallStaticObjectMethod(JavaRef javaClass, std::string_view method,
                                              std::string_view returnClass, JavaArgs args) {
  JNIEnv* env = Env();
  if (!env || !javaClass) return {};
  auto cls = static_cast<jclass>(Obj(javaClass));
  // JNI matches the signature exactly, so returnClass must be the declared result type and not a
  // subclass that the method happens to return.
  jmethodID id = env->GetStaticMethodID(cls, std::string(method).c_str(), JniSignature(args, returnClass).c_str());
  if (Failed(env) || !id) return {};
  Arguments values(env, args);
  if (!values.Ok()) return {};
  jobject result = env->CallStaticObjectMethodA(cls, id, values.Values());
  if (Failed(env)) return {};
  // A method that returns null without an exception also gives an empty reference, so callers
  // cannot tell it from a failure.
  return Keep(env, result);
}

JavaRef JniJavaBridge::CallObjectMethod(JavaRef object, std::string_view method, std::string_view returnClass,
                                        JavaArgs args) {
  JNIEnv* env = Env();
  if (!env || !object) return {};
  // The lookup starts at the object's runtime class and includes inherited methods, so callers
  // need not name the class.
  jclass cls = env->GetObjectClass(Obj(object));
  jmethodID id = env->GetMethodID(cls, std::string(method).c_str(), JniSignature(args, returnClass).c_str());
  // Deleted before the failure test so that no path leaks it; JNI allows this call while an
  // exception is pending. The id stays usable because the object keeps its class loaded.
  env->DeleteLocalRef(cls);
  if (Failed(env) || !id) return {};
  Arguments values(env, args);
  if (!values.Ok()) return {};
  jobject result = env->CallObjectMethodA(Obj(object), id, values.Values());
  if (Failed(env)) return {};
  return Keep(env, result);
}

// Has three outcomes: nullopt when the call could not be made or threw, otherwise the method's own
// true or false.
std::optional<bool> JniJavaBridge::CallBooleanMethod(JavaRef object, std::string_view method, JavaArgs args) {
  JNIEnv* env = Env();
  if (!env || !object) return std::nullopt;
  jclass cls = env->GetObjectClass(Obj(object));
  jmethodID id = env->GetMethodID(cls, std::string(method).c_str(), JniSignature(args, "Z").c_str());
  env->DeleteLocalRef(cls);
  if (Failed(env) || !id) return std::nullopt;
  Arguments values(env, args);
  if (!values.Ok()) return std::nullopt;
  jboolean result = env->CallBooleanMethodA(Obj(object), id, values.Values());
  if (Failed(env)) return std::nullopt;
  return result == JNI_TRUE;
}

bool JniJavaBridge::CallVoidMethod(JavaRef object, std::string_view method, JavaArgs args) {
  JNIEnv* env = Env();
  if (!env || !object) return false;
  jclass cls = env->GetObjectClass(Obj(object));
  jmethodID id = env->GetMethodID(cls, std::string(method).c_str(), JniSignature(args, "V").c_str());
  env->DeleteLocalRef(cls);
  if (Failed(env) || !id) return false;
  Arguments values(env, args);
  if (!values.Ok()) return false;
  env->CallVoidMethodA(Obj(object), id, values.Values());
  // There is no result to inspect, so the absence of an exception is what counts as success.
  return !Failed(env);
}

// Works from any thread, since the handles are global references. Each handle is to be released
// once; its copies share the same reference and are dead afterwards.
void JniJavaBridge::Release(JavaRef ref) {
  if (!ref) return;
  if (JNIEnv* env = Env()) env->DeleteGlobalRef(Obj(ref));
}

}  // namespace rp::android
#endif
