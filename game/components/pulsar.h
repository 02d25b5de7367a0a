#pragma once
// Pulses its node's scale around the scale it started with, smoothed, on the game clock.
#include "engine/core/component.h"

namespace game {

class Pulsar : public rp::ComponentT<Pulsar> {
 public:
  static constexpr const char* kTypeName = "Pulsar";
  float speed = 0;
  float max = 0.1f;
  float min = 1;
  glm::vec3 initialScale{1};
  void Reflect(rp::FieldVisitor& v) override;
  void OnBegin() override;
  void OnFrame() override;
};

}  // namespace game
