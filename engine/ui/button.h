#pragma once
// A button: a press and a release on the same button while it is interactable is a click, and a
// click calls every listener with the button's node. The button's own Image is what the player
// sees and touches (a label child's hit counts for the button too).
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/pointer_event.h"

namespace rp {

class Image;

class ClickEvent {
 public:
  using Listener = std::function<void(Node*)>;
  ClickEvent() = default;
  // Listeners are run-time wiring that captures its owner; a copied button starts unwired.
  ClickEvent(const ClickEvent&) {}
  ClickEvent& operator=(const ClickEvent&) { return *this; }

  void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }

 private:
  friend class Button;
  std::vector<Listener> listeners_;
};

class Button : public ComponentT<Button>, public PointerHandler {
 public:
  static constexpr const char* kTypeName = "Button";

  bool interactable = true;
  ClickEvent onClick;

  void Reflect(FieldVisitor& v) override;
  Image* targetGraphic() const;

  // Runs the listeners in the order they were added; listeners added meanwhile wait for the next
  // click, and once a listener destroys the button the rest are skipped.
  void Click();

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerClick(const PointerEvent& e) override;

 private:
  bool pressedWhileInteractable_ = false;
};

}  // namespace rp
