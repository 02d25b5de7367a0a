#pragma once
// Turns the window's pointer events into the Input service's fingers. The left mouse button is
// finger 0; every real touch gets a small finger id of its own from 1 up. A press reaches Input
// once: mouse events that the window system made up from a touch, and touch events it made up
// from the mouse, are dropped, so a tap never lifts and drops a hoop in the same frame.
// Positions arrive in window points with the origin at the top left (touches as 0..1 fractions
// of the window) and leave in drawable pixels with the origin at the bottom left. The back key
// and the keys take the same road, so whatever covers the game takes them as it takes the presses.
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input/input.h"

namespace rp {

struct PointerEvent {
  // Back: the back key (Escape on the desktop and in the page, a phone's back button). Wheel: the
  // mouse wheel turned by `wheel` notches, positive away from the user. KeyDown, KeyUp: `key` went
  // down (or came again, `repeat`) or up.
  enum class Kind {
    MouseDown,
    MouseUp,
    MouseMove,
    FingerDown,
    FingerUp,
    FingerMove,
    FocusLost,
    Back,
    Wheel,
    KeyDown,
    KeyUp
  };
  Kind kind = Kind::MouseMove;
  // Mouse: window points. Finger: fractions of the window, 0..1.
  glm::vec2 position{0};
  int button = 1;  // mouse buttons: 1 is the left one
  int64_t finger = 0;
  float wheel = 0;
  Key key = Key::Enter;
  bool shift = false;
  bool repeat = false;
  // The mouse event stands for a touch, or the finger event stands for the mouse.
  bool synthesized = false;
};

class PointerRouter {
 public:
  // Window size in points and drawable size in pixels; they differ on high-density screens.
  void SetSizes(glm::vec2 windowPoints, glm::vec2 drawablePixels);
  void Route(const PointerEvent& e, Input& input);
  // Routes an event to the game or, while an overlay covers the game, hands its presses to the
  // overlay (in pixels) and lets go once of whatever the game held, so no drag survives it. The
  // overlay also takes the back key, as a phone's full-screen ad does: nothing beneath changes.
  void RouteUnlessCovered(const PointerEvent& e, Input& input, bool covered,
                          const std::function<void(glm::vec2)>& overlayPress);

  // What Enter or Space does while an overlay covers the game: its one control (an ad's close) for a
  // player without a pointer.
  void SetOverlayChoose(std::function<void()> choose) { overlayChoose_ = std::move(choose); }

  // Pixels, origin bottom left, for a point of the window (origin top left).
  glm::vec2 ToPixels(glm::vec2 windowPoint) const;
  bool mouseDown() const { return mouseDown_; }

 private:
  int FingerSlot(int64_t finger, bool create);
  glm::vec2 windowPoints_{540, 960};
  glm::vec2 drawablePixels_{540, 960};
  bool mouseDown_ = false;
  bool overlayHeld_ = false;
  std::function<void()> overlayChoose_;
  struct Slot {
    int64_t finger;
    int id;
  };
  std::vector<Slot> fingers_;
};

}  // namespace rp
