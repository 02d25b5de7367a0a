#pragma once
// Mesh data shared between filters, colliders and the GL backend. Every change bumps version(),
// so whoever caches a copy of the data (a GPU buffer, a collision shape) knows to rebuild it.
// Triangles are wound clockwise as seen from the side they face (left-handed world).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace rp {

class Mesh {
 public:
  std::string name;

  const std::vector<glm::vec3>& vertices() const { return vertices_; }
  const std::vector<glm::vec3>& normals() const { return normals_; }
  const std::vector<glm::u8vec4>& colors() const { return colors_; }
  const std::vector<glm::vec2>& uv() const { return uv_; }
  const std::vector<glm::vec4>& tangents() const { return tangents_; }
  size_t vertexCount() const { return vertices_.size(); }

  // Setting the vertices also refits the bounds, so a mesh never reports stale bounds.
  void SetVertices(std::vector<glm::vec3> vertices);
  void SetNormals(std::vector<glm::vec3> normals);
  void SetColors(std::vector<glm::u8vec4> colors);
  void SetUV(std::vector<glm::vec2> uv);
  void SetTangents(std::vector<glm::vec4> tangents);

  // Index lists, three per triangle; a mesh has at least one submesh.
  int subMeshCount() const { return static_cast<int>(submeshes_.size()); }
  // Growing adds empty submeshes; shrinking drops the last ones.
  void SetSubMeshCount(int count);
  const std::vector<uint32_t>& GetIndices(int submesh) const;
  // Asserts when an index names no vertex or the count is not a multiple of three.
  void SetIndices(std::vector<uint32_t> indices, int submesh = 0);
  // Every submesh's indices, one after the other.
  std::vector<uint32_t> triangles() const;
  // One submesh holding these indices.
  void SetTriangles(std::vector<uint32_t> indices);

  Bounds bounds() const { return bounds_; }
  void SetBounds(Bounds b);
  void RecalculateBounds();
  // Per-vertex normals: the area-weighted average of the faces that use the vertex; vertices at
  // the same place but with different indices stay separate, so split vertices keep hard edges.
  void RecalculateNormals();

  // Tells the backend to keep the data in a buffer meant for frequent updates.
  void MarkDynamic();
  bool isDynamic() const { return dynamic_; }

  // Drops all vertex data and indices (keeps the name and the dynamic flag).
  void Clear();

  uint64_t version() const { return version_; }

 private:
  void Touch() { ++version_; }

  std::vector<glm::vec3> vertices_;
  std::vector<glm::vec3> normals_;
  std::vector<glm::u8vec4> colors_;
  std::vector<glm::vec2> uv_;
  std::vector<glm::vec4> tangents_;
  std::vector<std::vector<uint32_t>> submeshes_{1};
  Bounds bounds_;
  bool dynamic_ = false;
  uint64_t version_ = 1;
};

}  // namespace rp
