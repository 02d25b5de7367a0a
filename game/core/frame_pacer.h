#pragma once
// Tells the platform how often the game needs drawing: every frame while anything moves (a finger
// on the screen, a hoop in the air or falling, a tween, a frame task, confetti), half as often
// while only the gentle pulses and spins of the UI run, and not at all while the picture stands
// still, when the platform waits for the player's next input instead.
#include "engine/core/component.h"

namespace game {

class FramePacer : public rp::ComponentT<FramePacer> {
 public:
  static constexpr const char* kTypeName = "FramePacer";
  // Seconds after the last touch during which frames keep coming at the full rate.
  float touchGrace = 0.5f;
  int movingRate = 60;
  int gentleRate = 30;

  void Reflect(rp::FieldVisitor& v) override;
  void OnFrame() override;

 private:
  double lastTouch_ = -1e9;
};

}  // namespace game
