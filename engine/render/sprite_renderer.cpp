/*
 * Derives a sprite's world bounds from its flat, zero-depth rectangle and its node's transform,
 * and hands its fields to a visitor by name.
 */
#include "engine/render/sprite_renderer.h"

#include "engine/core/node.h"
#include "engine/render/sprite_mask.h"

namespace rp {

Bounds SpriteRenderer::bounds() const {
  return Bounds{glm::vec3(0), glm::vec3(size * 0.5f, 0)}.Transformed(node()->localToWorld());
}

void SpriteRenderer::Reflect(FieldVisitor& v) {
  v("sprite", sprite);
  v("color", color);
  v("size", size);
  v("flipX", flipX);
  v("flipY", flipY);
  v("sortingOrder", sortingOrder);
  v("masks", masks);
}

}  // namespace rp
