#pragma once
// Anchored layout for UI nodes. A UIRect places its node inside the rectangle of its parent:
// the anchors pick a region of the parent rect (fractions of its size), sizeDelta grows that
// region, the pivot is the point of the rect that sits at the anchors' pivot point plus
// anchoredPosition. All values are canvas units in the parent's local space.
//
// The layout pass (LayoutCanvas, run by the UI events service at the start of each frame's event
// phase, parents before children) writes the node's local x and y and the rect's size; the node's
// z, rotation and scale stay the scene's. Code that moves a laid-out node (a drag, a tween, a
// re-parent) moves its anchoredPosition by the same amount, so the layout keeps it where it was
// put. A node under the canvas without a UIRect keeps its local placement and gives its
// children an empty rect at its origin.
#include <array>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace rp {

// A rectangle in a node's local plane (z = 0), canvas units.
struct Rect2 {
  glm::vec2 min{0};
  glm::vec2 size{0};
  glm::vec2 max() const { return min + size; }
  glm::vec2 center() const { return min + size * 0.5f; }
  // Edges count as inside, so rects that share an edge both take a point on it.
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
};

class UIRect : public ComponentT<UIRect> {
 public:
  static constexpr const char* kTypeName = "UIRect";

  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchoredPosition{0};
  glm::vec2 sizeDelta{100, 100};

  void Reflect(FieldVisitor& v) override;

  // The rect in the node's own local space as of the last layout (the pivot is the origin).
  const Rect2& rect() const { return rect_; }
  // Places the node in a parent rect (parent local space) and records the rect; the layout
  // pass calls this, and so may code that needs a node placed before the next frame.
  void Place(const Rect2& parentRect);
  // Sets the rect directly; the canvas root's rect is the whole canvas.
  void SetRect(const Rect2& r) { rect_ = r; }
  // World corners: bottom left, top left, top right, bottom right.
  std::array<glm::vec3, 4> WorldCorners() const;

 private:
  Rect2 rect_{{-50, -50}, {100, 100}};
  // Where the last layout put the node, to notice moves made since.
  glm::vec2 placed_{0};
  bool hasPlaced_ = false;
};

}  // namespace rp
