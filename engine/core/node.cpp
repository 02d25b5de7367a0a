/*
 * Derives world placement on demand by walking up the parent chain; no world value is stored, so
 * moving a parent needs no update of its children. Changes to activity, scale or parentage also
 * bump the scene's structure version. The scene owns the nodes, so the parent and child links here
 * are plain pointers.
 */
#include "engine/core/node.h"

#include <cassert>

#include "engine/core/scene.h"

namespace rp {

Node::~Node() = default;

bool Node::activeInHierarchy() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->active_) return false;
  return !destroyed();
}

void Node::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  scene().StructureChanged();
}

void Node::SetLocalScale(glm::vec3 s) {
  if (s == localScale_) return;
  localScale_ = s;
  scene().StructureChanged();
}

void Node::SetLayer(int layer) {
  assert(layer >= 0 && layer < 32 && "layers are 0 to 31");
  layer_ = layer;
}

Node* Node::FindChild(std::string_view name) const {
  for (Node* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

// The walk starts at the parent, so a node is not its own descendant; SetParent therefore tests
// parent != this separately.
bool Node::IsDescendantOf(const Node* ancestor) const {
  for (const Node* n = parent_; n; n = n->parent_)
    if (n == ancestor) return true;
  return false;
}

std::string Node::Path() const {
  std::string path = "/" + name_;
  for (const Node* n = parent_; n; n = n->parent_) path = "/" + n->name_ + path;
  return path;
}

namespace {
// Splits a matrix without shear into translation, rotation and scale.
void Decompose(const glm::mat4& m, glm::vec3& t, glm::quat& r, glm::vec3& s) {
  t = glm::vec3(m[3]);
  glm::vec3 c0(m[0]), c1(m[1]), c2(m[2]);
  s = {glm::length(c0), glm::length(c1), glm::length(c2)};
  if (glm::dot(glm::cross(c0, c1), c2) < 0) s.x = -s.x;
  glm::mat3 rot(s.x != 0 ? c0 / s.x : glm::vec3(1, 0, 0), s.y != 0 ? c1 / s.y : glm::vec3(0, 1, 0),
                s.z != 0 ? c2 / s.z : glm::vec3(0, 0, 1));
  r = glm::normalize(glm::quat_cast(rot));
}
}  // namespace

void Node::SetParent(Node* parent, bool keepWorld) {
  assert(parent != this && (!parent || !parent->IsDescendantOf(this)) && "SetParent would make a cycle");
  assert((!parent || !parent->destroyed()) && "SetParent under a destroyed node");
  // Read before the links change, since localToWorld() walks parent_.
  glm::mat4 world = localToWorld();
  Scene& s = scene();
  auto& siblings = parent_ ? parent_->children_ : s.roots_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  s.Adopt(this, parent);
  if (keepWorld) {
    // Cancels the new parent: under one at x = 10 with scale 2, a node at world x = 12 gets local
    // x = 1.
    glm::mat4 local = parent ? parent->worldToLocal() * world : world;
    Decompose(local, localPosition_, localRotation_, localScale_);
  }
}

glm::mat4 Node::localMatrix() const {
  // Scaling the rotation's columns equals rotation times scale, so points are scaled, then
  // rotated, then moved.
  glm::mat4 m = glm::mat4_cast(localRotation_);
  m[0] *= localScale_.x;
  m[1] *= localScale_.y;
  m[2] *= localScale_.z;
  m[3] = glm::vec4(localPosition_, 1);
  return m;
}

glm::mat4 Node::localToWorld() const { return parent_ ? parent_->localToWorld() * localMatrix() : localMatrix(); }

glm::vec3 Node::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

glm::quat Node::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

glm::vec3 Node::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Node::SetPosition(glm::vec3 world) { localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world; }

void Node::SetRotation(glm::quat world) {
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

Component* Node::AttachComponent(std::unique_ptr<Component> component, bool runOnCreate) {
  assert(!destroyed() && "AttachComponent on a destroyed node");
  Component* c = component.get();
  // Node, id and list entries are in place before OnCreate runs, so it can use them.
  c->node_ = this;
  c->begun_ = false;
  components_.push_back(std::move(component));
  scene().ComponentAttached(c);
  if (runOnCreate) c->OnCreate();
  return c;
}

}  // namespace rp
