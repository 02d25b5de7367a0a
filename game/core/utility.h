#pragma once
// The touch feed's component: asks for 60 frames a second, becomes Util::utility and publishes
// the frame's touches in Util::touches every frame.
#include "engine/core/component.h"

namespace game {

class Utility : public rp::ComponentT<Utility> {
 public:
  static constexpr const char* kTypeName = "Utility";
  void OnCreate() override;
  void OnBegin() override {}
  void OnFrame() override;
};

}  // namespace game
