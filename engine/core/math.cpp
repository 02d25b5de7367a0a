#include "engine/core/math.h"

#include <cmath>

namespace rp {

glm::quat EulerToQuat(glm::vec3 degrees) {
  glm::vec3 r = glm::radians(degrees);
  glm::quat qx = glm::angleAxis(r.x, axis::right);
  glm::quat qy = glm::angleAxis(r.y, axis::up);
  glm::quat qz = glm::angleAxis(r.z, axis::forward);
  return qy * qx * qz;
}

namespace {
float Wrap360(float deg) {
  float w = std::fmod(deg, 360.0f);
  if (w < 0) w += 360.0f;
  // A value a hair below 360 reads better as 0.
  if (w >= 360.0f - 1e-4f) w = 0;
  return w;
}
}  // namespace

glm::vec3 QuatToEuler(glm::quat q) {
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[col][row]; the rotation is Ry * Rx * Rz, so row 1 column 2 is -sin(x).
  auto R = [&](int row, int col) { return m[col][row]; };
  float sx = -R(1, 2);
  float x, y, z;
  if (std::abs(sx) < 0.99999f) {
    x = std::asin(sx);
    y = std::atan2(R(0, 2), R(2, 2));
    z = std::atan2(R(1, 0), R(1, 1));
  } else {
    // Looking straight up or down: z and y turn about the same axis, so put it all in y.
    x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
    y = std::atan2(-R(2, 0), R(0, 0));
    z = 0;
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

Bounds Bounds::Transformed(const glm::mat4& m) const {
  glm::vec3 c = glm::vec3(m * glm::vec4(center, 1));
  glm::vec3 e{0};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) e[i] += std::abs(m[j][i]) * extents[j];
  return {c, e};
}

}  // namespace rp
