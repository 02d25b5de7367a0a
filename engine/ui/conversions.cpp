/*
 * Maps points between screen pixels, a rect's local plane and the world. Screen points become
 * camera rays that are intersected with the rect's plane. WorldToCanvas first projects the world
 * point to a pixel, then reuses that ray test on the canvas's root rect.
 */
#include "engine/ui/conversions.h"

#include <cmath>

#include "engine/core/node.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect.h"

namespace rp {

std::optional<glm::vec2> ScreenPointToLocalPointInRectangle(const UIRect* rect, glm::vec2 screen, const Camera* camera) {
  if (!rect || !camera) return std::nullopt;
  const Node* n = rect->node();
  Ray ray = camera->ScreenPointToRay(screen);
  glm::vec3 normal = n->forward();
  float facing = glm::dot(ray.direction, normal);
  // A ray almost parallel to the plane would make the division below blow up.
  if (std::abs(facing) < 1e-6f) return std::nullopt;
  float t = glm::dot(n->position() - ray.origin, normal) / facing;
  // The ray starts on the near plane; a plane closer than that still counts if it is in front
  // of the camera itself.
  glm::vec3 hit = ray.GetPoint(t);
  glm::vec3 eye = camera->node()->position();
  if (glm::dot(hit - eye, camera->node()->forward()) <= 0) return std::nullopt;
  glm::vec3 local = n->InverseTransformPoint(hit);
  return glm::vec2(local);
}

glm::vec3 RectLocalPointToWorld(const UIRect* rect, glm::vec2 local) { return rect->node()->TransformPoint({local, 0}); }

std::optional<glm::vec2> WorldToCanvas(const Canvas& canvas, glm::vec3 world) {
  Camera* cam = canvas.worldCamera();
  if (!cam) return std::nullopt;
  glm::vec3 s = cam->WorldToScreenPoint(world);
  // Points at or behind the camera have no usable pixel, so they are dropped before a ray is cast.
  if (s.z <= 0) return std::nullopt;
  return ScreenPointToLocalPointInRectangle(canvas.rect(), {s.x, s.y}, cam);
}

}  // namespace rp
