#pragma once
// Tells the platform how often the game needs drawing: every frame while anything moves (a finger
// on the screen, a hoop in the air or falling, a tween, a frame task, confetti), half as often
// while only the gentle pulses and spins of the UI run, and not at all while the picture stands
// still, when the platform waits for the player's next input instead.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particles.h"
#include "game/components/pulsar.h"
#include "game/components/rotato.h"

namespace game {

class FramePacer : public rp::ComponentT<FramePacer> {
 public:
  static constexpr const char* kTypeName = "FramePacer";
  // Seconds after the last touch during which frames keep coming at the full rate.
  float touchGrace = 0.5f;
  int movingRate = 60;
  int gentleRate = 30;

  void Reflect(rp::FieldVisitor& v) override;
  void OnBegin() override;
  void OnFrame() override;

 private:
  // What of a hoop the pacer looks at, found once per board rather than searched for each frame.
  struct HoopParts {
    rp::Handle<rp::Node> node;
    rp::Handle<rp::RigidBody> body;
    rp::Handle<Rotato> spin;
  };
  void FindHoopParts();

  double lastTouch_ = -1e9;
  std::vector<HoopParts> hoops_;
  std::vector<rp::Handle<Pulsar>> pulsars_;
  std::vector<rp::Handle<rp::ParticleBurst>> bursts_;
};

}  // namespace game
