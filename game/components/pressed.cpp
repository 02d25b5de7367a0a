/*
 * Turns pointer events into a flag that other code can poll through Is. OnBegin needs the
 * EventTrigger to be on the node already; without it no callback is registered and the events
 * never set the flag.
 */
#include "game/components/pressed.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/event_trigger.h"

namespace game {

void Pressed::OnBegin() {
  auto* trigger = node()->GetComponent<rp::EventTrigger>();
  if (!trigger) {
    rp::LogError("Pressed on " + node()->Path() + " needs an EventTrigger on the same node");
    return;
  }
  // The callbacks test this handle before writing, so they do not rely on the component still
  // being there.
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

}  // namespace game
