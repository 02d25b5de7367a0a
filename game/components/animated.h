/*
 * Declares components that keep their settings and working state in public fields, while the
 * lifecycle hooks do the work. Pulsar and Slider compute each frame from a remembered start value
 * and the clock, so a late or skipped frame leaves no error behind; Rotato instead adds to the
 * current rotation by frame time. Movable and Pressed act on pointer events.
 */
#pragma once
// Small self-contained components: pulsing, sliding, spinning, press tracking, dragging, hiding
// on Android, and an empty marker.
#include "engine/core/component.h"
#include "engine/ui/pointer_event.h"

namespace rp {
class Canvas;
}

namespace game {

// The ping-pong value of a clock reading: rises from 0 to max and back, period 2 * max / speed.
float PingPong(float t, float speed, float max);

class Pulsar : public rp::ComponentT<Pulsar> {
 public:
  static constexpr const char* kTypeName = "Pulsar";
  float speed = 0;
  float max = 0.1f;
  // Added to the smoothed wave to form the scale factor, so with 1 a smoothed wave of 0 gives the
  // original size.
  float min = 1;
  glm::vec3 initialScale{1};
  void Reflect(rp::FieldVisitor& v) override;
  void OnBegin() override;
  void OnFrame() override;
};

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

class Rotato : public rp::ComponentT<Rotato> {
 public:
  static constexpr const char* kTypeName = "Rotato";
  float speed = 60;  // degrees per second
  bool on = false;
  void Reflect(rp::FieldVisitor& v) override;
  void OnFrame() override;
};

class Pressed : public rp::ComponentT<Pressed> {
 public:
  static constexpr const char* kTypeName = "Pressed";
  bool pressed = false;
  void OnBegin() override;
  bool Is() const { return pressed; }
};

class Movable : public rp::ComponentT<Movable>, public rp::DragHandler {
 public:
  static constexpr const char* kTypeName = "Movable";
  // Has no effect on a node without a parent, which then moves itself.
  bool moveParent = true;
  // World-space gap from the target's position to the grabbed canvas point, fixed for the drag.
  glm::vec3 offset{0};
  rp::Handle<rp::Canvas> parentCanvas;
  void Reflect(rp::FieldVisitor& v) override;
  void OnBegin() override;
  void OnBeginDrag(const rp::PointerEvent& e) override;
  void OnDrag(const rp::PointerEvent& e) override;
  void OnEndDrag(const rp::PointerEvent&) override {}

 private:
  rp::Node* Target() const;
  glm::vec3 CanvasPoint(glm::vec2 screen) const;
};

class HideIfAndroid : public rp::ComponentT<HideIfAndroid> {
 public:
  static constexpr const char* kTypeName = "HideIfAndroid";
  void OnCreate() override;
};

class Animato : public rp::ComponentT<Animato> {
 public:
  static constexpr const char* kTypeName = "Animato";
};

}  // namespace game
