/*
 * Makes a renderer's own material copies on request and measures its mesh in world space.
 * material() and materials() both go through Instance, which puts the copy into sharedMaterials
 * itself and notes it in instances_, so later calls find the same object.
 */
#include "engine/render/mesh_renderer.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/mesh/mesh_filter.h"

namespace rp {

// instances_ starts empty here, so Instance treats the entries taken over from the original as
// foreign and copies them.
MeshRenderer::MeshRenderer(const MeshRenderer& other) : ComponentT<MeshRenderer>(other), sharedMaterials(other.sharedMaterials) {}

std::shared_ptr<Material> MeshRenderer::Instance(size_t i) {
  auto& slot = sharedMaterials[i];
  // A copy this renderer made stays its own wherever it is put in the list.
  if (slot && std::any_of(instances_.begin(), instances_.end(), [&](const auto& w) { return w.lock() == slot; })) return slot;
  slot = slot ? std::make_shared<Material>(*slot) : std::make_shared<Material>();
  // The suffix is added once: a copy of "Red (Instance)" keeps that name.
  if (!slot->name.empty() && slot->name.find(" (Instance)") == std::string::npos) slot->name += " (Instance)";
  instances_.erase(std::remove_if(instances_.begin(), instances_.end(), [](const auto& w) { return w.expired(); }), instances_.end());
  instances_.push_back(slot);
  return slot;
}

std::shared_ptr<Material> MeshRenderer::material() {
  if (sharedMaterials.empty()) sharedMaterials.push_back(nullptr);
  return Instance(0);
}

// An entry repeated in the list gets a separate copy for each place, unless it is already this
// renderer's own.
const std::vector<std::shared_ptr<Material>>& MeshRenderer::materials() {
  for (size_t i = 0; i < sharedMaterials.size(); ++i) Instance(i);
  return sharedMaterials;
}

void MeshRenderer::SetMaterials(std::vector<std::shared_ptr<Material>> list) {
  sharedMaterials = std::move(list);
}

Bounds MeshRenderer::bounds() const {
  auto* filter = node()->GetComponent<MeshFilter>();
  if (!filter || !filter->mesh) return {node()->position(), glm::vec3(0)};
  return filter->mesh->bounds().Transformed(node()->localToWorld());
}

void MeshRenderer::Reflect(FieldVisitor& v) {
  v("materials", sharedMaterials);
}

void MeshFilter::Reflect(FieldVisitor& v) { v("mesh", mesh); }

}  // namespace rp
