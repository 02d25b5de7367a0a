/*
 * Works out the camera's matrices and its pixel-to-world conversions from the node's pose, the
 * lens fields and the screen size, afresh on each call. The pixel size gives the aspect, which
 * feeds both the projection matrix and the frustum size at a depth. Going from world to screen
 * uses the matrices; the way back scales by the frustum size instead of inverting them, so both
 * paths must agree on the lens.
 */
#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene.h"
#include "engine/core/screen.h"

namespace rp {

void Camera::Reflect(FieldVisitor& v) {
  v("orthographic", orthographic);
  v("fieldOfView", fieldOfView);
  v("orthographicSize", orthographicSize);
  v("nearClip", nearClip);
  v("farClip", farClip);
  v("backgroundColor", backgroundColor);
  v("depthTextureMode", depthTextureMode);
}

namespace {
// Searches depth first, a node before its children. An inactive node hides its whole subtree,
// while a disabled camera is passed over and its children are still searched.
Camera* FindCamera(Node* n) {
  if (!n->activeSelf()) return nullptr;
  if (auto* c = n->GetComponent<Camera>(); c && c->enabled()) return c;
  for (Node* ch : n->children())
    if (Camera* c = FindCamera(ch)) return c;
  return nullptr;
}
}  // namespace

Camera* Camera::Main(const Scene& scene) {
  for (Node* r : scene.roots())
    if (Camera* c = FindCamera(r)) return c;
  return nullptr;
}

glm::vec2 Camera::pixelSize() const {
  auto* screen = scene().FindService<Screen>();
  return screen ? screen->size() : glm::vec2(540, 960);
}

float Camera::aspect() const {
  glm::vec2 p = pixelSize();
  // A screen of zero height gives a square aspect instead of a division by zero.
  return p.y > 0 ? p.x / p.y : 1.0f;
}

glm::mat4 Camera::viewMatrix() const {
  glm::vec3 eye = node()->position();
  return glm::lookAtLH(eye, eye + node()->forward(), node()->up());
}

glm::mat4 Camera::projectionMatrix() const {
  if (orthographic) {
    float h = orthographicSize, w = h * aspect();
    return glm::orthoLH_NO(-w, w, -h, h, nearClip, farClip);
  }
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect(), nearClip, farClip);
}

glm::vec2 Camera::FrustumHalfSizeAt(float depth) const {
  // In perspective the half height grows with depth: 60 degrees at depth 10 gives 10 * tan(30°),
  // about 5.77.
  float h = orthographic ? orthographicSize : depth * std::tan(glm::radians(fieldOfView) * 0.5f);
  return {h * aspect(), h};
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
  glm::vec4 view = viewMatrix() * glm::vec4(world, 1);
  glm::vec4 clip = projectionMatrix() * view;
  // In perspective w is zero for a point level with the eye; it then maps to the screen's centre.
  glm::vec2 ndc = clip.w != 0 ? glm::vec2(clip) / clip.w : glm::vec2(0);
  glm::vec2 px = pixelSize();
  return {(ndc.x + 1) * 0.5f * px.x, (ndc.y + 1) * 0.5f * px.y, view.z};
}

glm::vec3 Camera::ScreenToWorldPoint(glm::vec3 screen) const {
  glm::vec2 px = pixelSize();
  // Pixels become -1..1 across the screen: x 135 of 540 gives -0.5.
  glm::vec2 ndc{screen.x / px.x * 2 - 1, screen.y / px.y * 2 - 1};
  glm::vec2 half = FrustumHalfSizeAt(screen.z);
  glm::vec3 local{ndc.x * half.x, ndc.y * half.y, screen.z};
  return node()->position() + node()->rotation() * local;
}

Ray Camera::ScreenPointToRay(glm::vec2 screen) const {
  glm::vec3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, nearClip});
  if (orthographic) return {nearPoint, node()->forward()};
  // A second point one unit deeper through the same pixel gives the direction of the ray.
  glm::vec3 farPoint = ScreenToWorldPoint({screen.x, screen.y, nearClip + 1});
  return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

}  // namespace rp
