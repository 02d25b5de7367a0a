#pragma once
// Slides its node to the left of where it started and back, smoothed, on the game clock.
#include "engine/core/component.h"

namespace game {

class Slider : public rp::ComponentT<Slider> {
 public:
  static constexpr const char* kTypeName = "Slider";
  float speed = 0;
  float max = 0.1f;
  float min = 0;
  glm::vec3 initialPos{0};
  void Reflect(rp::FieldVisitor& v) override;
  void OnBegin() override;
  void OnFrame() override;
};

}  // namespace game
