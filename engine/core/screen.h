#pragma once
// The screen the scene is shown on, as the platform reports it: scene.Service<Screen>(). The
// platform sets its size at start-up and whenever the window or canvas changes; cameras read it.
#include <glm/glm.hpp>

namespace rp {

class Scene;

class Screen {
 public:
  explicit Screen(Scene&) {}

  // Pixels, the drawable size (a high-density window reports more than its points).
  glm::vec2 size() const { return size_; }
  void SetSize(glm::vec2 pixels) { size_ = pixels; }

  // Pixels per point (a CSS pixel in a browser, a window unit on the desktop): 3 on a dense
  // phone. Sizes meant for the eye (the smallest a symbol may be drawn) are reckoned in points.
  float pixelsPerPoint() const { return pixelsPerPoint_; }
  void SetPixelsPerPoint(float ratio) { pixelsPerPoint_ = ratio > 0 ? ratio : 1; }

  // The screen's edges that rounded corners, a notch or the home bar may cover, in pixels: what
  // the UI keeps its controls clear of. None unless the platform reports them.
  struct Insets {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool operator==(const Insets&) const = default;
  };
  const Insets& safeInsets() const { return insets_; }
  void SetSafeInsets(const Insets& pixels) { insets_ = pixels; }

  // A phone's screen turns in the hand: the UI's reference layout turns with it (rp::Canvas). A
  // desktop window of any shape keeps the one layout.
  bool turnsInHand() const { return turnsInHand_; }
  void SetTurnsInHand(bool turns) { turnsInHand_ = turns; }

 private:
  glm::vec2 size_{540, 960};
  Insets insets_;
  bool turnsInHand_ = false;
  float pixelsPerPoint_ = 1;
};

}  // namespace rp
