#pragma once
// Generated meshes with normals and uvs, wound clockwise as seen from outside, centred on the
// origin. Defaults match the usual unit primitives.
#include <memory>

#include "engine/mesh/mesh.h"

namespace rp::primitives {

// A ring around the y axis: `radius` from the centre to the middle of the tube, `tube` the
// tube's radius; `segments` steps around the ring, `sides` around the tube.
std::shared_ptr<Mesh> Torus(float radius = 0.5f, float tube = 0.15f, int segments = 32, int sides = 12);
std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
std::shared_ptr<Mesh> Box(glm::vec3 size = glm::vec3(1));
// Upright along y, caps included; `height` is the full height.
std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2, int segments = 24);
// Base at y = -height/2, tip at +height/2.
std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1, int segments = 24);
// In the x-y plane, facing the camera (-z).
std::shared_ptr<Mesh> Quad(glm::vec2 size = glm::vec2(1));
// Upright along y; `height` is the full length including both caps.
std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2, int segments = 24, int rings = 8);

}  // namespace rp::primitives
