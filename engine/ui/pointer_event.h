#pragma once
// What the UI event service hands to the elements it delivers to, and the two interfaces a
// component implements to receive pointer and drag events. Pointers inside an event are valid
// for the duration of the call only; keep a Handle to hold on to a node.
#include <glm/glm.hpp>

namespace rp {

class Node;
class Camera;

struct PointerEvent {
  glm::vec2 position{0};       // screen pixels, origin bottom left
  glm::vec2 delta{0};          // movement since the last frame, pixels
  glm::vec2 pressPosition{0};  // where the current press went down
  Node* pressed = nullptr;     // the node that took the pointer-down, if any
  Node* target = nullptr;      // the node this event is delivered to
  bool dragging = false;
  Camera* camera = nullptr;    // the camera of the canvas that was hit, for conversions
};

// Down, up, click, enter and exit. A hit on a graphic goes to the nearest node, from the
// graphic's own up to its canvas, that carries an enabled component implementing this.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnPointerClick(const PointerEvent&) {}
  virtual void OnPointerEnter(const PointerEvent&) {}
  virtual void OnPointerExit(const PointerEvent&) {}
};

// Drags: begin once the held pointer has moved past the threshold from where it went down (the
// begin event carries that press position), then one OnDrag per frame in which it moves,
// starting in the frame of the begin, and the end when it is lifted. They go to the nearest
// node (from the graphic under the press up to the canvas) with an enabled component that
// implements this and wants drags, even when the pointer has left it since.
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual bool WantsDrag() const { return true; }
  virtual void OnBeginDrag(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnEndDrag(const PointerEvent&) {}
};

}  // namespace rp
