#pragma once
// The scene's UI event service: Scene::Service<UIEvents>(), made by the first Canvas.
//
// It runs in the event phase of every frame, after OnBegin and before OnFrame:
//   1. every active canvas is put in front of its camera and laid out;
//   2. the published pointer is hit-tested against the canvases: the topmost active, enabled
//      raycast-target graphic under it wins (higher sortingOrder first, then the later canvas;
//      inside a canvas, later in depth-first order is on top);
//   3. events go out in this order: pointer-down; begin drag (once the held pointer is
//      dragThreshold pixels from where it went down) and drag; pointer-up, click (when the
//      pointer is lifted over the node it went down on and no other node took the drag) and end
//      drag; then exit and enter as the node under the pointer changes.
// Listeners may create, destroy, activate and deactivate nodes: targets are held by handle and
// checked before every call, so a destroyed or deactivated node simply gets nothing further.
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/ui/pointer_event.h"

namespace rp {

class Scene;
class Node;
class Canvas;
class Graphic;
class Component;
class Camera;

class UIEvents {
 public:
  explicit UIEvents(Scene& scene);
  ~UIEvents();
  UIEvents(const UIEvents&) = delete;
  UIEvents& operator=(const UIEvents&) = delete;

  // Pixels the held pointer must travel before a drag begins, so a shaky tap stays a tap.
  float dragThreshold = 10;

  struct Hit {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
  };
  // The topmost graphic under a screen point, as of the last layout.
  Hit Raycast(glm::vec2 screen) const;
  // Active, enabled canvases from bottom to top.
  std::vector<Canvas*> Canvases() const;
  // Canvases sign up when they are created, so a frame need not search the scene for them.
  void Register(Canvas* canvas);

  // The node holding the current press and the one being dragged (nullptr when none).
  Node* pressed() const { return press_.get(); }
  Node* dragged() const { return dragging_ ? drag_.get() : nullptr; }

  // The event phase's work; the frame hook calls it.
  void Update();

 private:
  std::vector<Handle<Canvas>> canvases_;
  Scene& scene_;
  int hook_ = 0;
  Handle<Node> press_;
  Handle<Node> drag_;
  Handle<Node> hover_;
  // The camera of the canvas pressed on, for drag events while the pointer is off every canvas.
  Handle<Camera> pressCamera_;
  glm::vec2 pressPosition_{0};
  glm::vec2 lastPosition_{0};
  bool pressActive_ = false;
  bool dragging_ = false;
  bool clickEligible_ = false;
};

}  // namespace rp
