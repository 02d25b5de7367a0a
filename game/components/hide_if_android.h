#pragma once
// Switches its node off when the game runs on Android.
#include "engine/core/component.h"

namespace game {

class HideIfAndroid : public rp::ComponentT<HideIfAndroid> {
 public:
  static constexpr const char* kTypeName = "HideIfAndroid";
  void OnCreate() override;
};

}  // namespace game
