/*
 * Builds a flat grid mesh of quads that share corners, and moves a node's mesh as water by setting
 * vertex heights from three sine waves. The water takes the mesh the node's filter holds when it
 * begins and splits it so that no two triangles share a vertex. From then on it works out the
 * heights from the game time each frame and sends them, with new normals, to that same mesh.
 * Without a usable mesh the frames do nothing.
 */
#include "game/geometry/grid_water.h"

#include <cmath>
#include <type_traits>

#include "engine/core/log.h"

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/mesh/mesh_filter.h"

namespace game {

void Grid::Reflect(rp::FieldVisitor& v) {
  // At least one quad each way (the texture coordinates divide by the sizes), and few enough to stay a mesh.
  v("xSize", xSize, 1, 1024);
  v("ySize", ySize, 1, 1024);
}

void Grid::Generate() {
  mesh = std::make_shared<rp::Mesh>();
  auto* filter = node()->GetComponent<rp::MeshFilter>();
  if (!filter) filter = node()->AddComponent<rp::MeshFilter>();
  filter->mesh = mesh;
  mesh->name = "Procedural Grid";
  size_t count = static_cast<size_t>((xSize + 1) * (ySize + 1));
  vertices.assign(count, glm::vec3(0));
  std::vector<glm::vec2> uv(count);
  std::vector<glm::vec4> tangents(count);
  for (int i = 0, y = 0; y <= ySize; ++y)
    for (int x = 0; x <= xSize; ++x, ++i) {
      vertices[i] = glm::vec3(static_cast<float>(x), static_cast<float>(y), 0);
      uv[i] = glm::vec2(static_cast<float>(x) / static_cast<float>(xSize), static_cast<float>(y) / static_cast<float>(ySize));
      tangents[i] = glm::vec4(1, 0, 0, -1);
    }
  mesh->SetVertices(vertices);
  mesh->SetUV(std::move(uv));
  mesh->SetTangents(std::move(tangents));
  std::vector<uint32_t> triangles(static_cast<size_t>(xSize * ySize * 6));
  for (int y = 0; y < ySize; ++y)
    for (int x = 0; x < xSize; ++x) {
      uint32_t v = static_cast<uint32_t>(y * (xSize + 1) + x);
      size_t t = static_cast<size_t>(6 * (y * xSize + x));
      uint32_t row = static_cast<uint32_t>(xSize + 1);
      // With xSize 2 a row is 3 vertices, so the quad at x 1, y 0 has v 1 and the triangles 1, 4,
      // 2 and 2, 4, 5.
      triangles[t] = v;
      triangles[t + 1] = v + row;
      triangles[t + 2] = v + 1;
      triangles[t + 3] = v + 1;
      triangles[t + 4] = v + row;
      triangles[t + 5] = v + row + 1;
    }
  mesh->SetTriangles(std::move(triangles));
  mesh->RecalculateNormals();
}

void Water::Reflect(rp::FieldVisitor& v) {
  v("waveSource1", waveSource1);
  v("waveFrequency", waveFrequency);
  v("waveHeight", waveHeight);
  v("waveLength", waveLength);
  v("linearWaveFrequency", linearWaveFrequency);
  v("linearWaveHeight", linearWaveHeight);
  v("linearWaveLength", linearWaveLength);
  v("linear2WaveFrequency", linear2WaveFrequency);
  v("linear2WaveHeight", linear2WaveHeight);
  v("linear2WaveLength", linear2WaveLength);
}

void Water::OnBegin() {
  if (rp::Camera* cam = rp::Camera::Main(scene())) cam->depthTextureMode |= rp::depth_texture::kDepth;
  makeMeshLowPoly(node()->GetComponent<rp::MeshFilter>());
}

// Giving triangles their own vertices lets the recalculated normals differ from facet to facet,
// which makes the flat look. The mesh is changed in place, so whatever else holds it sees the
// split too.
rp::MeshFilter* Water::makeMeshLowPoly(rp::MeshFilter* slot) {
  if (!slot || !slot->mesh) return slot;
  mesh = slot->mesh;
  std::vector<glm::vec3> old = mesh->vertices();
  std::vector<uint32_t> tri = mesh->triangles();
  // Every attribute of the shared vertices is split with them, so textures and colours stay put.
  auto split = [&tri, count = old.size()](const auto& attribute) {
    std::remove_cvref_t<decltype(attribute)> out;
    if (attribute.size() != count) return out;
    out.reserve(tri.size());
    for (uint32_t index : tri) out.push_back(attribute[index]);
    return out;
  };
  // Checked before the first split, which indexes without bounds checks; the null mesh makes
  // CalcWave do nothing.
  for (uint32_t index : tri)
    if (index >= old.size()) {
      rp::LogError("water: the mesh of " + node()->name() + " has an index past its vertices; it stays as it is");
      mesh = nullptr;
      return slot;
    }
  std::vector<glm::vec3> fresh = split(old);
  std::vector<glm::vec2> uv = split(mesh->uv());
  std::vector<glm::vec4> tangents = split(mesh->tangents());
  std::vector<glm::u8vec4> colors = split(mesh->colors());
  // The i-th corner is now the i-th vertex: a quad of 4 vertices and 6 indices becomes 6 vertices
  // indexed 0 to 5.
  for (uint32_t i = 0; i < tri.size(); ++i) tri[i] = i;
  mesh->Clear();
  mesh->SetVertices(std::move(fresh));
  if (!uv.empty()) mesh->SetUV(std::move(uv));
  if (!tangents.empty()) mesh->SetTangents(std::move(tangents));
  if (!colors.empty()) mesh->SetColors(std::move(colors));
  mesh->SetTriangles(std::move(tri));
  mesh->RecalculateBounds();
  mesh->RecalculateNormals();
  mesh->MarkDynamic();
  verts = mesh->vertices();
  return slot;
}

// Each phase is the fraction of a wavelength covered plus the frequency in turns per second, so
// the lengths must not be 0. At time 0 with a length of 0.71, a distance of 0.8875 leaves 0.1775,
// a quarter turn, and that wave stands at its full height.
float Water::HeightAt(float x, float z, float t) const {
  const float twoPi = 6.2831855f;
  float twoPiT = (t * 3.1415927f) * 2.0f;
  float d = glm::distance(glm::vec3(x, 0, z), waveSource1);
  float a = std::fmod(d, waveLength) / waveLength;
  float b = std::fmod(z, linearWaveLength) / linearWaveLength;
  float c = std::fmod(z, linear2WaveLength) / linear2WaveLength;
  return waveHeight * std::sin(a * twoPi + waveFrequency * twoPiT) +
         linearWaveHeight * std::sin(b * twoPi + linearWaveFrequency * twoPiT) +
         linear2WaveHeight * std::sin(c * twoPi + linear2WaveFrequency * twoPiT);
}

void Water::CalcWave() {
  if (!mesh) return;
  float t = static_cast<float>(scene().time().time);
  // x and z are never written, so a height follows from the time alone and errors do not build up.
  for (auto& v : verts) v.y = HeightAt(v.x, v.z, t);
  mesh->SetVertices(verts);
  mesh->RecalculateNormals();
  if (auto* slot = node()->GetComponent<rp::MeshFilter>()) slot->mesh = mesh;
}

}  // namespace game
