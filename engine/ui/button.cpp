/*
 * Turns a press and release into a click for the listeners: pointer-down records whether the
 * button was interactable, and the click uses that record up.
 */
#include "engine/ui/button.h"

#include "engine/core/node.h"
#include "engine/ui/image.h"

namespace rp {

void Button::Reflect(FieldVisitor& v) { v("interactable", interactable); }

Image* Button::targetGraphic() const { return node()->GetComponent<Image>(); }

void Button::Click() {
  // Looping over a copy stays valid when a listener adds or clears listeners or destroys the
  // button.
  auto listeners = onClick.listeners_;
  Handle<Button> self(this);
  for (auto& listener : listeners) {
    if (!self) return;
    listener(node());
  }
}

void Button::OnPointerDown(const PointerEvent&) { pressedWhileInteractable_ = interactable; }

void Button::OnPointerClick(const PointerEvent&) {
  bool eligible = pressedWhileInteractable_ && interactable;
  pressedWhileInteractable_ = false;
  if (eligible) Click();
}

}  // namespace rp
