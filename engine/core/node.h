#pragma once
// A scene node: name, active flag, layer, parent and ordered children, a local placement
// (position, rotation, scale) and components. World placement is derived from the parents.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace rp {

class Node final : public Object {
 public:
  explicit Node(std::string name) : name_(std::move(name)) {}
  ~Node() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  bool activeSelf() const { return active_; }
  // Own flag and every ancestor's.
  bool activeInHierarchy() const;
  void SetActive(bool active);

  int layer() const { return layer_; }
  void SetLayer(int layer);

  Node* parent() const { return parent_; }
  const std::vector<Node*>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  Node* child(size_t i) const { return children_.at(i); }
  // First direct child of that name, or nullptr.
  Node* FindChild(std::string_view name) const;
  // Moves the node under `parent` (nullptr: a root), last among its siblings. With keepWorld the
  // node keeps its world position, rotation and scale; otherwise its local values.
  void SetParent(Node* parent, bool keepWorld = true);
  bool IsDescendantOf(const Node* ancestor) const;
  // "/Canvas/game page/reset": the names from the root down.
  std::string Path() const;

  glm::vec3 localPosition() const { return localPosition_; }
  glm::quat localRotation() const { return localRotation_; }
  glm::vec3 localScale() const { return localScale_; }
  glm::vec3 localEulerAngles() const { return QuatToEuler(localRotation_); }
  void SetLocalPosition(glm::vec3 p) { localPosition_ = p; }
  void SetLocalRotation(glm::quat q) { localRotation_ = glm::normalize(q); }
  void SetLocalScale(glm::vec3 s);
  void SetLocalEulerAngles(glm::vec3 degrees) { localRotation_ = EulerToQuat(degrees); }

  glm::mat4 localMatrix() const;
  glm::mat4 localToWorld() const;
  glm::mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
  glm::vec3 position() const;
  glm::quat rotation() const;
  // Scale as seen in the world, ignoring any shear that rotated parents introduce.
  glm::vec3 lossyScale() const;
  void SetPosition(glm::vec3 world);
  void SetRotation(glm::quat world);
  glm::vec3 right() const { return rotation() * axis::right; }
  glm::vec3 up() const { return rotation() * axis::up; }
  glm::vec3 forward() const { return rotation() * axis::forward; }
  glm::vec3 TransformPoint(glm::vec3 local) const { return glm::vec3(localToWorld() * glm::vec4(local, 1)); }
  glm::vec3 InverseTransformPoint(glm::vec3 world) const { return glm::vec3(worldToLocal() * glm::vec4(world, 1)); }

  // Creates, attaches and (inside this call) OnCreates a component.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    AttachComponent(std::move(owned), true);
    return raw;
  }
  // Attaches a component made elsewhere (the scene loader, cloning); OnCreate only if asked.
  Component* AttachComponent(std::unique_ptr<Component> component, bool runOnCreate);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) out.push_back(t);
    return out;
  }
  // Components of type T on this node and its descendants, depth first; inactive ones only if asked.
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    auto all = GetComponentsInChildren<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !active_) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) out.push_back(t);
    for (Node* ch : children_) ch->CollectInChildren<T>(out, includeInactive);
  }

  std::string name_;
  bool active_ = true;
  int layer_ = 0;
  Node* parent_ = nullptr;
  std::vector<Node*> children_;
  glm::vec3 localPosition_{0};
  glm::quat localRotation_{1, 0, 0, 0};
  glm::vec3 localScale_{1};
  std::vector<std::unique_ptr<Component>> components_;
  size_t storageIndex_ = 0;  // place in the scene's node storage
};

template <class T>
Object* PickRef(Node* node) {
  if constexpr (std::is_same_v<T, Node>)
    return node;
  else
    return node ? node->GetComponent<T>() : nullptr;
}

}  // namespace rp
