/*
 * Runs the listeners of one event kind and derives from the current entries whether drags are
 * wanted.
 */
#include "engine/ui/event_trigger.h"

namespace rp {

void EventTrigger::Dispatch(EventKind kind, const PointerEvent& e) {
  // Matching listeners are copied out first, because one that appends to entries may reallocate
  // the vector mid-loop.
  std::vector<std::function<void(const PointerEvent&)>> run;
  for (auto& entry : entries)
    if (entry.kind == kind) run.push_back(entry.listener);
  Handle<EventTrigger> self(this);
  for (auto& listener : run) {
    if (!self) return;
    listener(e);
  }
}

bool EventTrigger::WantsDrag() const {
  for (auto& entry : entries)
    if (entry.kind == EventKind::BeginDrag || entry.kind == EventKind::Drag || entry.kind == EventKind::EndDrag)
      return true;
  return false;
}

}  // namespace rp
