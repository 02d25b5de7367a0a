/*
 * Measures a node's box and uses it to resize nodes and to stack one on another. Stacking runs
 * from Bounds through Top and Lift to GetAbove, which computes a position, and Above, which
 * applies it. A node with its own renderer is taken to stand at its box's centre; one drawn
 * through "obj" has the centre offset added.
 */
#include "engine/render/mesh_renderer.h"
#include "game/motion/node_extension.h"

namespace game::NodeExtension {

rp::Bounds Bounds(rp::Node* go) {
  if (auto* r = go->GetComponent<rp::MeshRenderer>()) return r->bounds();
  rp::Node* obj = Child(go, "obj");
  glm::vec3 origin = obj->position();
  // The box starts at the origin, so it holds the origin even when every mesh lies to one side.
  rp::Bounds b;
  for (rp::MeshRenderer* r : obj->GetComponentsInChildren<rp::MeshRenderer>(false)) {
    rp::Bounds w = r->bounds();
    b.Encapsulate(w.min() - origin);
    b.Encapsulate(w.max() - origin);
  }
  return b;
}

glm::vec3 Size(rp::Node* go) { return Bounds(go).size(); }
glm::vec3 Extent(rp::Node* go) { return Bounds(go).size() / 2.0f; }

void ReSize(rp::Node* go, float x, float y, float z) {
  glm::vec3 s = go->GetComponent<rp::MeshRenderer>()->bounds().size();
  // A negative size keeps that axis as it is; asking a box 2 wide for 3 gives a factor of 1.5 on
  // the present scale.
  glm::vec3 f{x >= 0 ? x / s.x : 1, y >= 0 ? y / s.y : 1, z >= 0 ? z / s.z : 1};
  go->SetLocalScale(go->localScale() * f);
}

void ReSize(rp::Node* go, glm::vec3 size) { ReSize(go, size.x, size.y, size.z); }

namespace {
bool HasRenderer(rp::Node* go) { return go->GetComponent<rp::MeshRenderer>() != nullptr; }
// The lift from a node's position to the bottom of its box.
glm::vec3 Lift(rp::Node* go) {
  rp::Bounds b = Bounds(go);
  glm::vec3 e{0, b.extents.y, 0};
  // For an "obj" box from y 0 to 2, centre and half height are both 1, so the vertical lift is 0.
  return HasRenderer(go) ? e : e - b.center;
}
}  // namespace

glm::vec3 Top(rp::Node* go) {
  rp::Bounds b = Bounds(go);
  glm::vec3 top = go->position() + glm::vec3(0, b.extents.y, 0);
  return HasRenderer(go) ? top : top + b.center;
}

glm::vec3 Bottom(rp::Node* go) { return go->position() - Lift(go); }

glm::vec3 GetAbove(rp::Node* go, glm::vec3 pos, bool x, bool y, bool z, float offset) {
  glm::vec3 r = pos + Lift(go);
  if (x || y || z) {
    glm::vec3 current = go->position();
    r = {x ? r.x : current.x, y ? r.y : current.y, z ? r.z : current.z};
  }
  // The offset raises the result even when y is not among the chosen axes.
  return r + glm::vec3(0, offset, 0);
}

glm::vec3 GetAbove(rp::Node* go, rp::Node* other, bool x, bool y, bool z, float offset) {
  return GetAbove(go, Top(other), x, y, z, offset);
}

void Above(rp::Node* go, glm::vec3 pos, bool x, bool y, bool z, float offset) { go->SetPosition(GetAbove(go, pos, x, y, z, offset)); }
void Above(rp::Node* go, rp::Node* other, bool x, bool y, bool z, float offset) { Above(go, Top(other), x, y, z, offset); }

}  // namespace game::NodeExtension
