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

 private:
  glm::vec2 size_{540, 960};
};

}  // namespace rp
