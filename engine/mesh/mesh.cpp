/*
 * Stores vertex attributes and per-submesh index lists, and derives bounds and normals from them.
 * Each change ends in Touch, directly or through another method, so version() moves after the new
 * data is in place. Attribute lengths are not compared with each other here. Vertices should be
 * set before indices, because debug builds check each index against them.
 */
#include "engine/mesh/mesh.h"

#include <cassert>

namespace rp {

void Mesh::SetVertices(std::vector<glm::vec3> vertices) {
  vertices_ = std::move(vertices);
  // This also bumps the version, so no separate Touch is needed.
  RecalculateBounds();
}

void Mesh::SetNormals(std::vector<glm::vec3> normals) {
  normals_ = std::move(normals);
  Touch();
}

void Mesh::SetColors(std::vector<glm::u8vec4> colors) {
  colors_ = std::move(colors);
  Touch();
}

void Mesh::SetUV(std::vector<glm::vec2> uv) {
  uv_ = std::move(uv);
  Touch();
}

void Mesh::SetTangents(std::vector<glm::vec4> tangents) {
  tangents_ = std::move(tangents);
  Touch();
}

void Mesh::SetSubMeshCount(int count) {
  assert(count >= 1 && "a mesh has at least one submesh");
  submeshes_.resize(static_cast<size_t>(count));
  Touch();
}

const std::vector<uint32_t>& Mesh::GetIndices(int submesh) const {
  assert(submesh >= 0 && submesh < subMeshCount() && "submesh index out of range: call SetSubMeshCount first");
  return submeshes_[static_cast<size_t>(submesh)];
}

void Mesh::SetIndices(std::vector<uint32_t> indices, int submesh) {
  assert(submesh >= 0 && submesh < subMeshCount() && "submesh index out of range: call SetSubMeshCount first");
  assert(indices.size() % 3 == 0 && "triangle indices come in threes");
#ifndef NDEBUG
  for (uint32_t i : indices) assert(i < vertices_.size() && "an index names no vertex: set the vertices first");
#endif
  submeshes_[static_cast<size_t>(submesh)] = std::move(indices);
  Touch();
}

std::vector<uint32_t> Mesh::triangles() const {
  std::vector<uint32_t> all;
  // Submeshes index the same vertex list, so their indices are joined without an offset.
  for (auto& s : submeshes_) all.insert(all.end(), s.begin(), s.end());
  return all;
}

void Mesh::SetTriangles(std::vector<uint32_t> indices) {
  submeshes_.assign(1, {});
  SetIndices(std::move(indices), 0);
}

void Mesh::SetBounds(Bounds b) {
  bounds_ = b;
  Touch();
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = {};
  } else {
    // Seeded from a vertex, not from zero: x values 5 and 7 give 5 to 7, not 0 to 7.
    glm::vec3 lo = vertices_[0], hi = vertices_[0];
    for (auto& v : vertices_) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
  }
  Touch();
}

void Mesh::RecalculateNormals() {
  std::vector<glm::vec3> n(vertices_.size(), glm::vec3(0));
  for (auto& s : submeshes_)
    for (size_t i = 0; i + 2 < s.size(); i += 3) {
      // Indices left over from before the vertices shrank name nothing: leave them out.
      if (s[i] >= n.size() || s[i + 1] >= n.size() || s[i + 2] >= n.size()) continue;
      glm::vec3 a = vertices_[s[i]], b = vertices_[s[i + 1]], c = vertices_[s[i + 2]];
      // Clockwise corners in a left-handed world: this cross product points out of the front.
      glm::vec3 face = glm::cross(b - a, c - a);
      // The cross product is left unnormalized; its length is twice the triangle's area, so areas
      // 1 and 3 weigh in as 2 and 6.
      n[s[i]] += face;
      n[s[i + 1]] += face;
      n[s[i + 2]] += face;
    }
  for (auto& v : n) {
    float len = glm::length(v);
    // Unused vertices, or faces that cancel out, sum to zero; they keep a zero normal instead of
    // dividing by zero.
    v = len > 0 ? v / len : glm::vec3(0);
  }
  normals_ = std::move(n);
  Touch();
}

void Mesh::MarkDynamic() {
  dynamic_ = true;
  Touch();
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  colors_.clear();
  uv_.clear();
  tangents_.clear();
  // One empty submesh remains, so SetIndices with its default submesh still works after a clear.
  submeshes_.assign(1, {});
  bounds_ = {};
  Touch();
}

}  // namespace rp
