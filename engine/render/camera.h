#pragma once
// A camera on a node: looks along the node's forward axis (+z), left-handed. Converts between
// screen pixels (origin bottom left), view depth and the world.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace rp {

namespace depth_texture {
inline constexpr int kNone = 0;
inline constexpr int kDepth = 1;
inline constexpr int kDepthNormals = 2;
inline constexpr int kMotionVectors = 4;
}  // namespace depth_texture

class Camera : public ComponentT<Camera> {
 public:
  static constexpr const char* kTypeName = "Camera";

  bool orthographic = false;
  float fieldOfView = 60;       // vertical, degrees
  float orthographicSize = 5;   // half the view height, world units
  float nearClip = 0.3f;
  float farClip = 1000;
  Color backgroundColor{0.17f, 0.23f, 0.4f, 1};
  int depthTextureMode = depth_texture::kNone;

  void Reflect(FieldVisitor& v) override;

  // The first active, enabled camera of the scene, in scene order; the one touches go through.
  static Camera* Main(const Scene& scene);

  // Pixels of the screen this camera draws to (the platform's screen size).
  glm::vec2 pixelSize() const;
  float aspect() const;
  glm::mat4 viewMatrix() const;
  glm::mat4 projectionMatrix() const;

  // (x, y) in pixels and z the depth in world units in front of the camera.
  glm::vec3 WorldToScreenPoint(glm::vec3 world) const;
  glm::vec3 ScreenToWorldPoint(glm::vec3 screen) const;
  // Starts on the near plane and runs away from the camera through the pixel.
  Ray ScreenPointToRay(glm::vec2 screen) const;
  // Half the height and width of what the camera sees at a depth, world units.
  glm::vec2 FrustumHalfSizeAt(float depth) const;
};

}  // namespace rp
