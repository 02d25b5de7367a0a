/*
 * Events enter through RouteUnlessCovered, which forwards them to Route while the game is
 * uncovered and otherwise keeps them from Input. Route remembers open presses in mouseDown_ and
 * fingers_, so a release or a finger's move reaches Input only for a press it was given. Both turn
 * positions into pixels with ToPixels, so SetSizes must follow a change of window size or presses
 * land beside their targets. Losing focus and being covered share one path that cancels whatever
 * is held.
 */
#include "engine/platform/pointer_router.h"

#include <algorithm>

#include "engine/input/input.h"

namespace rp {

void PointerRouter::SetSizes(glm::vec2 windowPoints, glm::vec2 drawablePixels) {
  // At least 1 on each axis: ToPixels divides by the window size, which must not be zero.
  windowPoints_ = glm::max(windowPoints, glm::vec2(1));
  drawablePixels_ = glm::max(drawablePixels, glm::vec2(1));
}

glm::vec2 PointerRouter::ToPixels(glm::vec2 p) const {
  glm::vec2 scale = drawablePixels_ / windowPoints_;
  // With a 540x960 window and a 1080x1920 drawable the scale is 2, so (100, 60) becomes (200,
  // 1800).
  return {p.x * scale.x, (windowPoints_.y - p.y) * scale.y};
}

// Returns the id a finger already holds even with `create`, so a repeated down takes no second
// one; -1 means an unknown finger.
int PointerRouter::FingerSlot(int64_t finger, bool create) {
  for (auto& s : fingers_)
    if (s.finger == finger) return s.id;
  if (!create) return -1;
  // Reuse the smallest free id, as phones do, so finger ids stay small.
  int id = 1;
  while (std::any_of(fingers_.begin(), fingers_.end(), [&](const Slot& s) { return s.id == id; })) ++id;
  fingers_.push_back({finger, id});
  return id;
}

void PointerRouter::RouteUnlessCovered(const PointerEvent& e, Input& input, bool covered,
                                       const std::function<void(glm::vec2)>& overlayPress) {
  if (!covered) {
    // Rearms the letting go below for the next time the game is covered.
    overlayHeld_ = false;
    Route(e, input);
    return;
  }
  if (e.kind == PointerEvent::Kind::KeyDown && !e.repeat && (e.key == Key::Enter || e.key == Key::Space) && overlayChoose_)
    overlayChoose_();
  bool down = e.kind == PointerEvent::Kind::MouseDown || e.kind == PointerEvent::Kind::FingerDown;
  if (down && !e.synthesized && overlayPress) {
    // Fingers come as fractions of the window, the mouse in its points.
    overlayPress(ToPixels(e.kind == PointerEvent::Kind::MouseDown ? e.position : e.position * windowPoints_));
  }
  if (!overlayHeld_) {
    // Happens on the first event that arrives while covered, not at the moment the overlay
    // appears.
    Route({PointerEvent::Kind::FocusLost}, input);
    overlayHeld_ = true;
  }
}

void PointerRouter::Route(const PointerEvent& e, Input& input) {
  using K = PointerEvent::Kind;
  if (e.synthesized && e.kind != K::FocusLost) return;
  switch (e.kind) {
    case K::MouseDown:
      if (e.button != 1 || mouseDown_) return;
      mouseDown_ = true;
      input.Press(0, ToPixels(e.position));
      return;
    case K::MouseUp:
      if (e.button != 1 || !mouseDown_) return;
      mouseDown_ = false;
      // The move comes first, so the release happens where the button came up rather than at the
      // last reported move.
      input.MoveTo(0, ToPixels(e.position));
      input.Release(0);
      return;
    case K::MouseMove:
      if (mouseDown_)
        input.MoveTo(0, ToPixels(e.position));
      else
        input.HoverTo(ToPixels(e.position));
      return;
    case K::FingerDown: {
      int id = FingerSlot(e.finger, true);
      input.Press(id, ToPixels(e.position * windowPoints_));
      return;
    }
    case K::FingerMove: {
      // A finger put down while the overlay covered the game has no slot, so its later move and
      // lift are ignored.
      int id = FingerSlot(e.finger, false);
      if (id >= 0) input.MoveTo(id, ToPixels(e.position * windowPoints_));
      return;
    }
    case K::FingerUp: {
      int id = FingerSlot(e.finger, false);
      if (id < 0) return;
      input.MoveTo(id, ToPixels(e.position * windowPoints_));
      input.Release(id);
      fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(), [&](const Slot& s) { return s.id == id; }),
                     fingers_.end());
      return;
    }
    case K::Back:
      input.PressBack();
      return;
    case K::Wheel:
      input.Scroll(e.wheel);
      return;
    case K::KeyDown:
      input.PressKey(e.key, e.shift, e.repeat);
      return;
    case K::KeyUp:
      input.ReleaseKey(e.key);
      return;
    case K::FocusLost:
      // A press whose release the window will never see must not stay held for ever.
      if (mouseDown_) input.Cancel(0);
      mouseDown_ = false;
      for (auto& s : fingers_) input.Cancel(s.id);
      fingers_.clear();
      input.ReleaseAllKeys();
      return;
  }
}

}  // namespace rp
