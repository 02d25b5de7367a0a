/*
 * Drives simple node behaviour from the scene clock, pointer events and the platform. The
 * clock-driven swings turn absolute time into a wave through PingPong, smooth it with Tools::Juice
 * and apply it to a start value saved in OnBegin, which therefore has to run before the first
 * OnFrame. Dragging works from an offset taken when the drag begins, and press tracking from
 * callbacks that OnBegin registers on the node's EventTrigger.
 */
#include "game/components/animated.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/conversions.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/rect.h"
#include "game/motion/motion.h"
#include "game/motion/node_extension.h"
#include "plugins/android/java_bridge.h"

namespace game {

// max must not be zero, as x is divided by the period. With speed 1 and max 2, t = 3 gives m = 3
// and a result of 2 - |3 - 2| = 1, already on the way down.
float PingPong(float t, float speed, float max) {
  float x = t * speed;
  float period = 2 * max;
  float m = x - period * std::floor(x / period);  // floored remainder
  return max - std::abs(m - max);
}

void Pulsar::Reflect(rp::FieldVisitor& v) {
  v("speed", speed);
  v("max", max);
  v("min", min);
}

void Pulsar::OnBegin() { initialScale = node()->localScale(); }

void Pulsar::OnFrame() {
  float p = PingPong(static_cast<float>(scene().time().time), speed, max);
  // Scaling the saved start scale, not the current one, keeps the frames from compounding.
  node()->SetLocalScale(initialScale * (min + Tools::Juice(p, Motion::SMOOTH)));
}

void Slider::Reflect(rp::FieldVisitor& v) {
  v("speed", speed);
  v("max", max);
  v("min", min);
}

void Slider::OnBegin() { initialPos = node()->localPosition(); }

void Slider::OnFrame() {
  float p = PingPong(static_cast<float>(scene().time().time), speed, max);
  node()->SetLocalPosition(initialPos + glm::vec3(-1, 0, 0) * (min + Tools::Juice(p, Motion::SMOOTH)));
}

void Rotato::Reflect(rp::FieldVisitor& v) {
  v("speed", speed);
  v("on", on);
}

void Rotato::OnFrame() {
  if (!on) return;
  float degrees = speed * scene().time().deltaTime;
  // Multiplying on the right turns the node about its own up axis, whatever its present tilt.
  node()->SetLocalRotation(node()->localRotation() * glm::angleAxis(glm::radians(degrees), rp::axis::up));
}

void Pressed::OnBegin() {
  auto* trigger = node()->GetComponent<rp::EventTrigger>();
  if (!trigger) {
    rp::LogError("Pressed on " + node()->Path() + " needs an EventTrigger on the same node");
    return;
  }
  rp::Handle<Pressed> self = this;
  trigger->Add(rp::EventKind::PointerDown, [self](const rp::PointerEvent&) {
    rp::Log("press");
    if (self) self->pressed = true;
  });
  trigger->Add(rp::EventKind::PointerUp, [self](const rp::PointerEvent&) {
    rp::Log("up");
    if (self) self->pressed = false;
  });
}

void Movable::Reflect(rp::FieldVisitor& v) { v("moveParent", moveParent); }

void Movable::OnBegin() {
  rp::Node* canvasNode = scene().Find("Canvas");
  parentCanvas = canvasNode ? canvasNode->GetComponent<rp::Canvas>() : nullptr;
}

rp::Node* Movable::Target() const { return moveParent && node()->parent() ? node()->parent() : node(); }

glm::vec3 Movable::CanvasPoint(glm::vec2 screen) const {
  rp::Canvas* canvas = parentCanvas.get();
  if (!canvas || !canvas->rect()) return {0, 0, 0};
  auto local = rp::ScreenPointToLocalPointInRectangle(canvas->rect(), screen, canvas->worldCamera());
  return rp::RectLocalPointToWorld(canvas->rect(), local.value_or(glm::vec2(0)));
}

// Without a canvas both points are zero, so offset is minus the position and OnDrag puts the
// target back where it was.
void Movable::OnBeginDrag(const rp::PointerEvent& e) { offset = CanvasPoint(e.position) - Target()->position(); }

void Movable::OnDrag(const rp::PointerEvent& e) { Target()->SetPosition(CanvasPoint(e.position) - offset); }

void HideIfAndroid::OnCreate() {
  if (rp::android::Java().IsAndroid()) NodeExtension::Off(node());
}

}  // namespace game
