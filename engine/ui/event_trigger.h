#pragma once
// A list of (event kind, listener) entries on a UI node; every event of a kind that reaches the
// node runs that kind's listeners in list order. Entries may be appended at any time, also from
// inside a listener (the new entry runs from the next event on).
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/pointer_event.h"

namespace rp {

enum class EventKind { PointerDown, PointerUp, PointerEnter, PointerExit, PointerClick, BeginDrag, Drag, EndDrag };

class EventTrigger : public ComponentT<EventTrigger>, public PointerHandler, public DragHandler {
 public:
  static constexpr const char* kTypeName = "EventTrigger";

  struct Entry {
    EventKind kind;
    std::function<void(const PointerEvent&)> listener;
  };

  EventTrigger() = default;
  // Entries capture the component that added them; a copied trigger starts empty so that its
  // own components add theirs.
  EventTrigger(const EventTrigger& other) : ComponentT<EventTrigger>(other) {}

  void Add(EventKind kind, std::function<void(const PointerEvent&)> listener) {
    entries.push_back({kind, std::move(listener)});
  }
  // Runs the listeners of one kind; stops early once a listener destroys the trigger.
  void Dispatch(EventKind kind, const PointerEvent& e);

  void OnPointerDown(const PointerEvent& e) override { Dispatch(EventKind::PointerDown, e); }
  void OnPointerUp(const PointerEvent& e) override { Dispatch(EventKind::PointerUp, e); }
  void OnPointerClick(const PointerEvent& e) override { Dispatch(EventKind::PointerClick, e); }
  void OnPointerEnter(const PointerEvent& e) override { Dispatch(EventKind::PointerEnter, e); }
  void OnPointerExit(const PointerEvent& e) override { Dispatch(EventKind::PointerExit, e); }
  // A trigger without drag entries lets drags pass on to an ancestor that wants them.
  bool WantsDrag() const override;
  void OnBeginDrag(const PointerEvent& e) override { Dispatch(EventKind::BeginDrag, e); }
  void OnDrag(const PointerEvent& e) override { Dispatch(EventKind::Drag, e); }
  void OnEndDrag(const PointerEvent& e) override { Dispatch(EventKind::EndDrag, e); }

  std::vector<Entry> entries;
};

}  // namespace rp
