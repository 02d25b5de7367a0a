#pragma once
// The camera's view as six planes, for leaving out meshes that lie wholly outside it.
#include <array>

#include <glm/glm.hpp>

#include "engine/core/math.h"

namespace rp::gl {

class Frustum {
 public:
  // The six planes of the camera's view, inward facing, from the view-projection matrix.
  void Set(const glm::mat4& viewProj);
  bool InView(const Bounds& b) const;

 private:
  std::array<glm::vec4, 6> planes_{};
};

}  // namespace rp::gl
