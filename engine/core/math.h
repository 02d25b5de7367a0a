#pragma once
// Maths shared by the whole engine. The world is left-handed: x right, y up, z away from the
// camera. Euler angles are degrees, applied z first, then x, then y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rp {

using Color = glm::vec4;  // red, green, blue, alpha in 0..1

namespace axis {
inline constexpr glm::vec3 right{1, 0, 0};
inline constexpr glm::vec3 up{0, 1, 0};
inline constexpr glm::vec3 forward{0, 0, 1};  // away from the camera
inline constexpr glm::vec3 back{0, 0, -1};    // towards the camera
}  // namespace axis

// Rotation from Euler angles in degrees (z, then x, then y).
glm::quat EulerToQuat(glm::vec3 degrees);
// Euler angles in degrees, each in [0, 360), that EulerToQuat turns back into q.
glm::vec3 QuatToEuler(glm::quat q);

// A half-line through the world: cameras cast it through a pixel, physics traces it.
struct Ray {
  glm::vec3 origin{0};
  glm::vec3 direction{0, 0, 1};  // unit length
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Axis-aligned box as centre and half-size.
struct Bounds {
  glm::vec3 center{0};
  glm::vec3 extents{0};

  static Bounds FromMinMax(glm::vec3 min, glm::vec3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }
  glm::vec3 size() const { return extents * 2.0f; }
  glm::vec3 min() const { return center - extents; }
  glm::vec3 max() const { return center + extents; }
  void Encapsulate(glm::vec3 point) { *this = FromMinMax(glm::min(min(), point), glm::max(max(), point)); }
  void Encapsulate(const Bounds& b) {
    Encapsulate(b.min());
    Encapsulate(b.max());
  }
  bool Contains(glm::vec3 p) const { return glm::all(glm::lessThanEqual(min(), p)) && glm::all(glm::lessThanEqual(p, max())); }
  // The box that holds this box after the transform m (for world-space renderer bounds).
  Bounds Transformed(const glm::mat4& m) const;
};

}  // namespace rp
