/*
 * Takes the planes from sums and differences of the matrix's rows and rejects a box lying wholly
 * behind one of them.
 */
#include "engine/render/gl/frustum.h"

namespace rp::gl {

void Frustum::Set(const glm::mat4& viewProj) {
  glm::mat4 t = glm::transpose(viewProj);
  planes_ = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
}

bool Frustum::InView(const Bounds& b) const {
  for (const glm::vec4& p : planes_) {
    glm::vec3 n(p);
    // The extents term is the box's reach along n, so a touching box stays.
    if (glm::dot(n, b.center) + p.w + glm::dot(glm::abs(n), b.extents) < 0) return false;
  }
  return true;
}

}  // namespace rp::gl
