#pragma once
// Components: behaviour attached to a node. When the hooks run:
// - OnCreate: once, inside the call that creates the component (AddComponent, Clone), or, for a
//   scene file, once the whole file is loaded and every reference in it resolved. The component
//   may be inactive.
// - OnBegin: once, in the update phase of the first frame in which the component is active and
//   enabled, right before its first OnFrame. A component created during a frame's update begins
//   in the next frame.
// - OnFrame: every frame while the node is active in the hierarchy and the component enabled, in
//   creation order (parents were created before their children, so they update first).
// - OnDestroy: once, inside the Destroy call of its node; its frame tasks are stopped right after
//   and never resume.
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/handle.h"
#include "engine/core/reflect.h"
#include "engine/core/task.h"

namespace rp {

class Node;

class Component : public Object {
 public:
  Component() = default;
  Component(const Component& other) : Object(other), enabled_(other.enabled_) {}
  ~Component() override = default;

  Node* node() const { return node_; }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  virtual void OnCreate() {}
  virtual void OnBegin() {}
  virtual void OnFrame() {}
  virtual void OnDestroy() {}

  // Lists the fields the scene file may set and the references cloning must remap.
  virtual void Reflect(FieldVisitor&) {}
  // A copy with every field value; the copy belongs to no node yet.
  virtual std::unique_ptr<Component> CloneComponent() const = 0;
  virtual const char* TypeName() const = 0;
  // Whether the class has an OnBegin or an OnFrame of its own: a frame walks only those that do,
  // since most components of a scene are data that never updates.
  virtual bool HasBeginHook() const { return true; }
  virtual bool HasFrameHook() const { return true; }

  // Starts a frame task owned by this component: its first step runs inside this call; it dies
  // with the component.
  TaskHandle StartTask(Task task);
  // Stops every task this component owns; they never resume.
  void StopAllTasks();

 private:
  friend class Scene;
  friend class Node;
  Node* node_ = nullptr;
  bool enabled_ = true;
  bool begun_ = false;
};

// Gives a component its clone and type name: class Pulsar : public ComponentT<Pulsar> {...}.
template <class Derived, class Base = Component>
class ComponentT : public Base {
 public:
  std::unique_ptr<Component> CloneComponent() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
  const char* TypeName() const override { return Derived::kTypeName; }
  // &Derived::OnFrame names Component's own member unless some class on the way declares one.
  bool HasBeginHook() const override { return !std::is_same_v<decltype(&Derived::OnBegin), void (Component::*)()>; }
  bool HasFrameHook() const override { return !std::is_same_v<decltype(&Derived::OnFrame), void (Component::*)()>; }
};

}  // namespace rp
