#pragma once
// Tracks whether a pointer is held down on its node, through the EventTrigger beside it.
#include "engine/core/component.h"

namespace game {

class Pressed : public rp::ComponentT<Pressed> {
 public:
  static constexpr const char* kTypeName = "Pressed";
  bool pressed = false;
  void OnBegin() override;
  bool Is() const { return pressed; }
};

}  // namespace game
