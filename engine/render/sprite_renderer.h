#pragma once
// A flat image on the node's x-y plane, centred on the node, facing the camera (-z).
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace rp {

class SpriteMask;

class SpriteRenderer : public ComponentT<SpriteRenderer> {
 public:
  static constexpr const char* kTypeName = "SpriteRenderer";

  std::string sprite;  // asset name
  Color color{1, 1, 1, 1};
  glm::vec2 size{1, 1};  // world units before the node's scale
  bool flipX = false;
  bool flipY = false;
  int sortingOrder = 0;
  // Drawn only inside every one of these masks; none: drawn whole.
  std::vector<Handle<SpriteMask>> masks;

  // The sprite's rectangle carried into world space.
  Bounds bounds() const;

  void Reflect(FieldVisitor& v) override;
};

}  // namespace rp
