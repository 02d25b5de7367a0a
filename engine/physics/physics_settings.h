#pragma once
// The scene's physics settings, as the scene file gives them; applied when the component is
// created, so it should come before the scene's colliders take part in a frame.
#include <vector>

#include "engine/core/component.h"

namespace rp {

class PhysicsSettings : public ComponentT<PhysicsSettings> {
 public:
  static constexpr const char* kTypeName = "PhysicsSettings";
  glm::vec3 gravity{0, -9.81f, 0};
  std::vector<int> queryOnlyLayers;
  void Reflect(FieldVisitor& v) override;
  void OnCreate() override;
};

}  // namespace rp
