#pragma once
// A mask for flat sprites: a rectangle on its node's x-y plane, centred on the node. A sprite
// that names masks is drawn only where it lies inside every one of them; the mask itself is
// never drawn. The board is flat, so the test is made in the world's x-y plane.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace rp {

class SpriteMask : public ComponentT<SpriteMask> {
 public:
  static constexpr const char* kTypeName = "SpriteMask";

  glm::vec2 size{1, 1};  // world units before the node's scale

  void Reflect(FieldVisitor& v) override;
};

// A corner of a sprite being cut: where it is and which point of the picture it shows.
struct MaskedVertex {
  glm::vec3 position;
  glm::vec2 uv;
};

// The part of a convex polygon (corners in order, either winding) inside every mask, as a convex
// polygon; empty when nothing is left. Positions and uvs are interpolated along cut edges.
std::vector<MaskedVertex> ClipToMasks(std::vector<MaskedVertex> polygon, const std::vector<const SpriteMask*>& masks);

}  // namespace rp
