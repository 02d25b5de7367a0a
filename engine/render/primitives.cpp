/*
 * Generates simple solid and flat meshes from a few sizes and step counts. Each generator adds
 * vertices with normals and uvs to a Builder, joins them by index into triangles, and ends with
 * Finish, which moves the arrays into a new Mesh. Sphere, capsule, cylinder and cone describe
 * their outline as rows from bottom to top and let Lathe turn it around y; Cap closes flat ends.
 * Normals must be right before triangles are added, because Tri takes the winding from them.
 */
#include "engine/render/primitives.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>
#include <vector>

namespace rp::primitives {
namespace {

constexpr float kPi = 3.14159265358979f;

class Builder {
 public:
  uint32_t Add(glm::vec3 p, glm::vec3 n, glm::vec2 t) {
    pos_.push_back(p);
    nrm_.push_back(n);
    uv_.push_back(t);
    return static_cast<uint32_t>(pos_.size() - 1);
  }
  // Each triangle is turned to agree with its corners' normals, so every generator below winds
  // its faces the same way without working out the order by hand.
  void Tri(uint32_t a, uint32_t b, uint32_t c) {
    // The cross product's length is the two edge lengths times the sine of the angle between them,
    // so the test below compares that sine with 1e-5 and works alike for tiny and huge meshes.
    // Coinciding corners give 0 <= 0 and are dropped too.
    glm::vec3 face = glm::cross(pos_[b] - pos_[a], pos_[c] - pos_[a]);
    float scale = glm::length(pos_[b] - pos_[a]) * glm::length(pos_[c] - pos_[a]);
    if (glm::length(face) <= 1e-5f * scale) return;  // the collapsed corners at a pole
    if (glm::dot(face, nrm_[a] + nrm_[b] + nrm_[c]) < 0) std::swap(b, c);
    idx_.insert(idx_.end(), {a, b, c});
  }
  // The corners must follow the outline, since the split runs along a-c. Where two neighbouring
  // corners coincide, as at a pole, one of the triangles collapses and is dropped while the other
  // closes the shape.
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Tri(a, b, c);
    Tri(a, c, d);
  }
  // Moves the arrays out, so a Builder serves for one mesh.
  std::shared_ptr<Mesh> Finish(std::string name) {
    auto m = std::make_shared<Mesh>();
    m->name = std::move(name);
    m->SetVertices(std::move(pos_));
    m->SetNormals(std::move(nrm_));
    m->SetUV(std::move(uv_));
    m->SetTriangles(std::move(idx_));
    return m;
  }

 private:
  std::vector<glm::vec3> pos_, nrm_;
  std::vector<glm::vec2> uv_;
  std::vector<uint32_t> idx_;
};

// One row of a surface of revolution around y: radius, height and the profile's outward normal
// as (radial, up).
struct Row {
  float radius, y;
  glm::vec2 normal;
  float v;
};

// Every row gets segments + 1 vertices: the last lies where the first does but has u = 1 instead
// of 0, so the texture does not run backwards across the last segment. Neighbouring rows are
// joined by quads, which rely on all rows having the same vertex count.
void Lathe(Builder& b, const std::vector<Row>& rows, int segments) {
  uint32_t first = 0;
  for (size_t j = 0; j < rows.size(); ++j) {
    for (int i = 0; i <= segments; ++i) {
      float u = static_cast<float>(i) / static_cast<float>(segments);
      float a = u * 2 * kPi;
      glm::vec3 dir(std::cos(a), 0, std::sin(a));
      glm::vec3 p = dir * rows[j].radius + glm::vec3(0, rows[j].y, 0);
      glm::vec3 n = glm::normalize(dir * rows[j].normal.x + glm::vec3(0, rows[j].normal.y, 0));
      uint32_t k = b.Add(p, n, {u, rows[j].v});
      // Indices count from here, so the builder may already hold other vertices.
      if (j == 0 && i == 0) first = k;
    }
  }
  uint32_t stride = static_cast<uint32_t>(segments + 1);
  for (uint32_t j = 0; j + 1 < rows.size(); ++j)
    for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i) {
      uint32_t v0 = first + j * stride + i;
      b.Quad(v0, v0 + 1, v0 + stride + 1, v0 + stride);
    }
}

// A flat disc at height y facing up (+1) or down (-1).
void Cap(Builder& b, float radius, float y, float facing, int segments) {
  // The disc has its own rim vertices rather than sharing the side's, because their normals point
  // along y; this keeps the edge sharp.
  glm::vec3 n(0, facing, 0);
  uint32_t centre = b.Add({0, y, 0}, n, {0.5f, 0.5f});
  for (int i = 0; i <= segments; ++i) {
    float a = static_cast<float>(i) / static_cast<float>(segments) * 2 * kPi;
    b.Add({std::cos(a) * radius, y, std::sin(a) * radius}, n, {0.5f + std::cos(a) * 0.5f, 0.5f + std::sin(a) * 0.5f});
  }
  for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i) b.Tri(centre, centre + 1 + i, centre + 2 + i);
}

// Rows of a half sphere from its pole to its equator, raised by `offset`.
void Hemisphere(std::vector<Row>& rows, float radius, float offset, float sign, int rings, float v0, float v1) {
  for (int j = 0; j <= rings; ++j) {
    float t = static_cast<float>(j) / static_cast<float>(rings);
    // From the pole (t = 0) to the equator (t = 1).
    float phi = (1 - t) * kPi * 0.5f;
    // The cosine of a rounded pi/2 is not exactly 0. Setting the radius to 0 makes all vertices of
    // the pole row coincide, so Tri drops the collapsed triangles there.
    float r = j == 0 ? 0.0f : std::cos(phi) * radius;
    float y = sign * std::sin(phi) * radius + offset;
    rows.push_back({r, y, {std::cos(phi), sign * std::sin(phi)}, v0 + (v1 - v0) * t});
  }
}

}  // namespace

std::shared_ptr<Mesh> Torus(float radius, float tube, int segments, int sides) {
  assert(segments >= 3 && sides >= 3 && "a torus needs at least 3 segments and 3 sides");
  Builder b;
  uint32_t stride = static_cast<uint32_t>(sides + 1);
  for (int i = 0; i <= segments; ++i) {
    float u = static_cast<float>(i) / static_cast<float>(segments);
    float theta = u * 2 * kPi;
    glm::vec3 dir(std::cos(theta), 0, std::sin(theta));
    for (int j = 0; j <= sides; ++j) {
      float v = static_cast<float>(j) / static_cast<float>(sides);
      float phi = v * 2 * kPi;
      // The normal has unit length, so the same vector scaled by `tube` also leads from the middle
      // of the tube to its surface.
      glm::vec3 n = dir * std::cos(phi) + glm::vec3(0, std::sin(phi), 0);
      b.Add(dir * radius + n * tube, n, {u, v});
    }
  }
  for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i)
    for (uint32_t j = 0; j < static_cast<uint32_t>(sides); ++j) {
      uint32_t v0 = i * stride + j;
      b.Quad(v0, v0 + 1, v0 + stride + 1, v0 + stride);
    }
  return b.Finish("Torus");
}

std::shared_ptr<Mesh> Sphere(float radius, int segments, int rings) {
  assert(segments >= 3 && rings >= 2 && "a sphere needs at least 3 segments and 2 rings");
  std::vector<Row> rows;
  // Each half gets half the rings, rounded down: 16 gives 8 + 8 bands, 5 gives 2 + 2.
  int half = std::max(1, rings / 2);
  Hemisphere(rows, radius, 0, -1, half, 0, 0.5f);
  std::vector<Row> top;
  Hemisphere(top, radius, 0, 1, half, 1, 0.5f);
  // The equator row is shared: skip the top half's copy of it.
  for (int j = half - 1; j >= 0; --j) rows.push_back(top[static_cast<size_t>(j)]);
  Builder b;
  Lathe(b, rows, segments);
  return b.Finish("Sphere");
}

std::shared_ptr<Mesh> Capsule(float radius, float height, int segments, int rings) {
  assert(segments >= 3 && rings >= 1 && "a capsule needs at least 3 segments and 1 ring per cap");
  // A height below twice the radius leaves no straight part, and the shape becomes a sphere of the
  // given radius.
  float offset = std::max(0.0f, height * 0.5f - radius);
  float total = 2 * (offset + radius);
  // v follows the height, so the texture is not squeezed on the caps. With radius 0.5 and height
  // 2, offset is 0.5 and total 2, and the equators at y = -0.5 and 0.5 get v = 0.25 and 0.75.
  auto vAt = [&](float y) { return total > 0 ? (y + offset + radius) / total : 0.5f; };
  std::vector<Row> rows;
  Hemisphere(rows, radius, -offset, -1, rings, 0, vAt(-offset));
  std::vector<Row> top;
  Hemisphere(top, radius, offset, 1, rings, 1, vAt(offset));
  // Both equator rows stay, unlike in Sphere: the band between them is the straight side.
  for (int j = rings; j >= 0; --j) rows.push_back(top[static_cast<size_t>(j)]);
  Builder b;
  Lathe(b, rows, segments);
  return b.Finish("Capsule");
}

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments) {
  assert(segments >= 3 && "a cylinder needs at least 3 segments");
  float h = height * 0.5f;
  Builder b;
  Lathe(b, {{radius, -h, {1, 0}, 0}, {radius, h, {1, 0}, 1}}, segments);
  Cap(b, radius, h, 1, segments);
  Cap(b, radius, -h, -1, segments);
  return b.Finish("Cylinder");
}

std::shared_ptr<Mesh> Cone(float radius, float height, int segments) {
  assert(segments >= 3 && "a cone needs at least 3 segments");
  float h = height * 0.5f;
  // At right angles to the side, which runs from (radius, -h) to (0, h), along (-radius, height).
  // Radius 0.5 and height 1 give about (0.89, 0.45). Height and radius must not both be 0.
  glm::vec2 slant = glm::normalize(glm::vec2(height, radius));
  Builder b;
  // The tip row has a zero radius; its normals keep the slant so the side shades smoothly.
  Lathe(b, {{radius, -h, slant, 0}, {0, h, slant, 1}}, segments);
  Cap(b, radius, -h, -1, segments);
  return b.Finish("Cone");
}

std::shared_ptr<Mesh> Box(glm::vec3 size) {
  glm::vec3 e = size * 0.5f;
  Builder b;
  const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // Each face has four vertices of its own, 24 in all, so that normals stay flat up to the edges.
  // For the top and bottom the cross product with y would be zero, hence the fixed x axis.
  for (const glm::vec3& n : normals) {
    // Two axes across the face, chosen so (u, v) reads left to right, bottom to top from outside.
    glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::cross(glm::vec3(0, 1, 0), n);
    glm::vec3 v = glm::cross(n, u);
    uint32_t k = b.Add(n * e + (-u - v) * e, n, {0, 0});
    b.Add(n * e + (u - v) * e, n, {1, 0});
    b.Add(n * e + (u + v) * e, n, {1, 1});
    b.Add(n * e + (-u + v) * e, n, {0, 1});
    b.Quad(k, k + 1, k + 2, k + 3);
  }
  return b.Finish("Box");
}

std::shared_ptr<Mesh> Quad(glm::vec2 size) {
  glm::vec2 e = size * 0.5f;
  glm::vec3 n(0, 0, -1);
  Builder b;
  uint32_t k = b.Add({-e.x, -e.y, 0}, n, {0, 0});
  b.Add({e.x, -e.y, 0}, n, {1, 0});
  b.Add({e.x, e.y, 0}, n, {1, 1});
  b.Add({-e.x, e.y, 0}, n, {0, 1});
  b.Quad(k, k + 1, k + 2, k + 3);
  return b.Finish("Quad");
}

}  // namespace rp::primitives
