#pragma once
// Draws the node's MeshFilter mesh with one material per submesh.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/material.h"

namespace rp {

class MeshRenderer : public ComponentT<MeshRenderer> {
 public:
  static constexpr const char* kTypeName = "MeshRenderer";

  MeshRenderer() = default;
  // A clone shares whatever materials the original holds, its instances included; asking the
  // clone for its material then makes the clone's own copy.
  MeshRenderer(const MeshRenderer& other);

  // Materials as given, possibly shared with other renderers; changing one changes them all.
  std::vector<std::shared_ptr<Material>> sharedMaterials;

  std::shared_ptr<Material> sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials.front(); }
  // This renderer's own copy of its first material, made the first time it is asked (from a
  // default material when it has none) and returned from then on.
  std::shared_ptr<Material> material();
  // Own copies of every material, each made once.
  const std::vector<std::shared_ptr<Material>>& materials();
  // Replaces the material list; the new materials are used as given, not copied.
  void SetMaterials(std::vector<std::shared_ptr<Material>> list);

  // The mesh bounds carried into world space by the node's transform; a point at the node's
  // position when the node has no mesh.
  Bounds bounds() const;

  void Reflect(FieldVisitor& v) override;

 private:
  std::shared_ptr<Material> Instance(size_t i);
  // Which entries of sharedMaterials this renderer copied for itself; weak, so a replaced and
  // freed instance can never be mistaken for a new material at the same address.
  std::vector<std::weak_ptr<Material>> instances_;
};

}  // namespace rp
