#pragma once
// Generation-checked handles. Anything that can be destroyed while others still point at it
// (nodes, components) is an Object with a slot in its scene; a Handle names the slot and the
// generation it saw, so a handle to a destroyed object tests as gone instead of dangling.
// A handle must not outlive its scene.
#include <cstdint>
#include <functional>

namespace rp {

class Scene;

struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 never names a live object
  bool operator==(const ObjectId&) const = default;
};

class Object {
 public:
  Object() = default;
  // A copy is a new object: it gets its own slot when its scene adopts it.
  Object(const Object&) {}
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  ObjectId id() const { return id_; }
  Scene& scene() const { return *scene_; }
  // True from the moment the object is destroyed, although its memory lives until the frame ends.
  bool destroyed() const { return destroyed_; }

 private:
  friend class Scene;
  ObjectId id_;
  Scene* scene_ = nullptr;
  bool destroyed_ = false;
};

// Looks up a live object; nullptr when the slot was freed or reused.
Object* LookupObject(const Scene* scene, ObjectId id);

// Untyped reference, the common part of every Handle (the scene loader and cloning fill it in).
struct ObjectRef {
  Scene* scene = nullptr;
  ObjectId id;
  Object* get() const { return scene ? LookupObject(scene, id) : nullptr; }
  void Set(Object* object) {
    scene = object ? &object->scene() : nullptr;
    id = object ? object->id() : ObjectId{};
  }
};

template <class T>
class Handle {
 public:
  using Type = T;
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* object) { ref_.Set(object); }

  T* get() const { return static_cast<T*>(ref_.get()); }
  T* operator->() const {
    T* p = get();
    if (!p) HandleGone();
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& other) const { return ref_.scene == other.ref_.scene && ref_.id == other.ref_.id; }
  // Handles compare equal to a pointer when they name the same live object.
  bool operator==(const T* other) const { return get() == other; }
  void Reset() { ref_ = {}; }

  ObjectRef& ref() { return ref_; }
  const ObjectRef& ref() const { return ref_; }

 private:
  [[noreturn]] static void HandleGone();
  ObjectRef ref_;
};

[[noreturn]] void DereferencedGoneHandle();

template <class T>
void Handle<T>::HandleGone() {
  DereferencedGoneHandle();
}

template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {};

}  // namespace rp
