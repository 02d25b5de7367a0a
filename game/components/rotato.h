#pragma once
// Spins its node about the up axis while switched on.
#include "engine/core/component.h"

namespace game {

class Rotato : public rp::ComponentT<Rotato> {
 public:
  static constexpr const char* kTypeName = "Rotato";
  float speed = 60;  // degrees per second
  bool on = false;
  void Reflect(rp::FieldVisitor& v) override;
  void OnFrame() override;
};

}  // namespace game
