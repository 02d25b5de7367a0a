#pragma once
// A flat grid of quads in the node's x-y plane, and a low-poly water surface whose vertices bob
// as one circular wave around a source point plus two straight waves along z.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/mesh/mesh.h"

namespace rp {
class MeshFilter;
}

namespace game {

class Grid : public rp::ComponentT<Grid> {
 public:
  static constexpr const char* kTypeName = "Grid";
  int xSize = 1;
  int ySize = 1;
  std::shared_ptr<rp::Mesh> mesh;
  std::vector<glm::vec3> vertices;
  void Reflect(rp::FieldVisitor& v) override;
  void OnCreate() override { Generate(); }
  void Generate();
};

class Water : public rp::ComponentT<Water> {
 public:
  static constexpr const char* kTypeName = "Water";
  glm::vec3 waveSource1{2, 0, 2};
  float waveFrequency = 0.53f;
  float waveHeight = 0.48f;
  float waveLength = 0.71f;
  float linearWaveFrequency = 0.53f;
  float linearWaveHeight = 0.48f;
  float linearWaveLength = 0.71f;
  float linear2WaveFrequency = 0.53f;
  float linear2WaveHeight = 0.48f;
  float linear2WaveLength = 0.71f;
  std::shared_ptr<rp::Mesh> mesh;
  std::vector<glm::vec3> verts;

  void Reflect(rp::FieldVisitor& v) override;
  void OnBegin() override;
  void OnFrame() override { CalcWave(); }
  rp::MeshFilter* makeMeshLowPoly(rp::MeshFilter* slot);
  void CalcWave();
  // The height a vertex at (x, z) takes at game time t.
  float HeightAt(float x, float z, float t) const;
};

}  // namespace game
