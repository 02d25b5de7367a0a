/*
 * Generates a box with rounded edges as one mesh whose points start on an integer grid over the
 * box's surface. Generate makes the vertices, then the triangles, then colliders, and last lets an
 * InverseCollider on the node turn the result inside out. The triangle steps find vertices by
 * number, so they depend on the order CreateVertices lays them down in: closed rings from bottom
 * to top, then the inside of the top face, then that of the bottom. The three submeshes are the
 * sides facing along z, those along x, and top with bottom.
 */
#include "game/geometry/rounded_cube.h"

#include <utility>

#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/mesh/mesh_filter.h"

namespace game {

// The face loops need two cells on every side; the upper bound keeps a typo from asking for
// millions of vertices.
constexpr int kMinSize = 2, kMaxSize = 512, kMaxRoundness = 256;

RoundedCube::RoundedCube(const RoundedCube& other)
    : ComponentT(other),
      xSize(other.xSize),
      ySize(other.ySize),
      zSize(other.zSize),
      roundness(other.roundness),
      generated(other.generated),
      autoRenderer(other.autoRenderer),
      autoCollider(other.autoCollider),
      mesh(other.mesh),
      outbuf(other.outbuf) {
  if (!other.generated) {
    vertices = other.vertices;
    normals = other.normals;
    cubeUV = other.cubeUV;
  }
}

void RoundedCube::Reflect(rp::FieldVisitor& v) {
  v("xSize", xSize, kMinSize, kMaxSize);
  v("ySize", ySize, kMinSize, kMaxSize);
  v("zSize", zSize, kMinSize, kMaxSize);
  v("roundness", roundness, 0, kMaxRoundness);
  v("generated", generated);
  v("autoRenderer", autoRenderer);
  v("autoCollider", autoCollider);
}

// A capacity of -1 keeps ySize and leads to boxes and capsules rather than a mesh collider;
// CreateColliders still adds nothing unless autoCollider is set.
void RoundedCube::OnCreate() {
  if (autoRenderer) Generate(-1, true);
}

void RoundedCube::Generate(int capacity, bool generateColliders) {
  if (generated) return;
  bool capacityGiven = false;
  if (capacity >= 1) {
    // Capacity 4 gives 27.6, cut to 27, and so a height of 34 with colliders or 29 without.
    int k = static_cast<int>(static_cast<float>(capacity) * 6.9f);
    ySize = generateColliders ? k + 7 : k + 2;
    capacityGiven = true;
  }
  mesh = std::make_shared<rp::Mesh>();
  auto* filter = node()->GetComponent<rp::MeshFilter>();
  if (!filter) filter = node()->AddComponent<rp::MeshFilter>();
  filter->mesh = mesh;
  mesh->name = "Procedural Cube";
  CreateVertices();
  CreateTriangles();
  if (generateColliders) CreateColliders(capacityGiven);
  if (auto* inverse = node()->GetComponent<InverseCollider>()) inverse->Invert();
  generated = true;
}

void RoundedCube::CreateVertices() {
  const int X = xSize, Y = ySize, Z = zSize;
  // Corners and edges, then the insides of the six faces: a 4 by 4 by 4 box has 44 + 54 = 98
  // vertices.
  int V = 4 * (X + Y + Z) - 4 + 2 * ((X - 1) * (Y - 1) + (X - 1) * (Z - 1) + (Y - 1) * (Z - 1));
  vertices.assign(V, glm::vec3(0));
  normals.assign(V, glm::vec3(0));
  cubeUV.assign(V, glm::u8vec4(0));
  int v = 0;
  for (int y = 0; y <= Y; ++y) {
    // One ring runs along z 0, x X, z Z and back along x 0, leaving out corners already placed;
    // that is 2 * (X + Z) vertices, 16 for sides of 4.
    for (int x = 0; x <= X; ++x) SetVertex(v++, x, y, 0);
    for (int z = 1; z <= Z; ++z) SetVertex(v++, X, y, z);
    for (int x = X - 1; x >= 0; --x) SetVertex(v++, x, y, Z);
    for (int z = Z - 1; z > 0; --z) SetVertex(v++, 0, y, z);
  }
  for (int z = 1; z < Z; ++z)
    for (int x = 1; x < X; ++x) SetVertex(v++, x, Y, z);
  for (int z = 1; z < Z; ++z)
    for (int x = 1; x < X; ++x) SetVertex(v++, x, 0, z);
  // The mesh takes the arrays over: nothing reads them here again, and a post's arrays kept twice
  // were most of the game's own memory in the window.
  mesh->SetVertices(std::exchange(vertices, {}));
  mesh->SetNormals(std::exchange(normals, {}));
  mesh->SetColors(std::exchange(cubeUV, {}));
}

// The grid point is pulled to an inner box, roundness smaller on every side, then pushed back out
// by roundness along the line between them, which is also the normal. With size 4 and roundness 1
// the corner 0, 0, 0 has the inner point 1, 1, 1 and lands at about 0.42 on each axis, -1.58 once
// centred.
void RoundedCube::SetVertex(int i, int x, int y, int z) {
  const int r = roundness;
  glm::vec3 p(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
  glm::vec3 inner = p;
  auto pull = [r](int c, int size, float& out) {
    if (c < r)
      out = static_cast<float>(r);
    else if (c > size - r)
      out = static_cast<float>(size - r);
  };
  pull(x, xSize, inner.x);
  pull(y, ySize, inner.y);
  pull(z, zSize, inner.z);
  glm::vec3 d = p - inner;
  float len = glm::length(d);
  glm::vec3 n = len > 0 ? d / len : glm::vec3(0);
  normals[i] = n;
  vertices[i] = inner + n * static_cast<float>(r) - glm::vec3(xSize * 0.5f, ySize * 0.5f, zSize * 0.5f);
  cubeUV[i] = glm::u8vec4(static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>(y & 0xFF), static_cast<uint8_t>(z & 0xFF), 0);
}

// Writes six indices at i into an array already large enough and returns the next free place. The
// shared diagonal runs from v10 to v01.
int RoundedCube::SetQuad(std::vector<uint32_t>& triangles, int i, int v00, int v10, int v01, int v11) {
  triangles[i] = v00;
  triangles[i + 1] = triangles[i + 4] = v01;
  triangles[i + 2] = triangles[i + 3] = v10;
  triangles[i + 5] = v11;
  return i + 6;
}

void RoundedCube::CreateTriangles() {
  const int X = xSize, Y = ySize, Z = zSize;
  std::vector<uint32_t> trianglesZ(12 * X * Y), trianglesX(12 * Y * Z), trianglesY(12 * X * Z);
  int ring = (X + Z) * 2;
  int tZ = 0, tX = 0, tY = 0, v = 0;
  for (int y = 0; y < Y; ++y, ++v) {
    for (int q = 0; q < X; ++q, ++v) tZ = SetQuad(trianglesZ, tZ, v, v + 1, v + ring, v + ring + 1);
    for (int q = 0; q < Z; ++q, ++v) tX = SetQuad(trianglesX, tX, v, v + 1, v + ring, v + ring + 1);
    for (int q = 0; q < X; ++q, ++v) tZ = SetQuad(trianglesZ, tZ, v, v + 1, v + ring, v + ring + 1);
    for (int q = 0; q < Z - 1; ++q, ++v) tX = SetQuad(trianglesX, tX, v, v + 1, v + ring, v + ring + 1);
    // The ring's last quad closes on its first vertex: with a ring of 16, v 15 joins 0 on its own
    // level and 31 and 16 on the one above.
    tX = SetQuad(trianglesX, tX, v, v - ring + 1, v + ring, v + 1);
  }
  tY = CreateTopFace(trianglesY, 0, ring);
  tY = CreateBottomFace(trianglesY, tY, ring);
  mesh->SetSubMeshCount(3);
  mesh->SetIndices(std::move(trianglesZ), 0);
  mesh->SetIndices(std::move(trianglesX), 1);
  mesh->SetIndices(std::move(trianglesY), 2);
}

// vMin walks back along the x 0 side, vMax forward along the x X side, and vMid through the inner
// vertices between them. For a 4 by 4 by 4 box they start at 79, 69 and 80, and the second row's
// first quad is 79, 80, 78, 83.
int RoundedCube::CreateTopFace(std::vector<uint32_t>& triangles, int t, int ring) {
  const int X = xSize, Y = ySize, Z = zSize;
  int v = ring * Y;
  for (int x = 0; x < X - 1; ++x, ++v) t = SetQuad(triangles, t, v, v + 1, v + ring - 1, v + ring);
  t = SetQuad(triangles, t, v, v + 1, v + ring - 1, v + 2);
  int vMin = ring * (Y + 1) - 1;
  int vMid = vMin + 1;
  int vMax = v + 2;
  for (int z = 1; z < Z - 1; ++z, --vMin, ++vMid, ++vMax) {
    t = SetQuad(triangles, t, vMin, vMid, vMin - 1, vMid + X - 1);
    for (int x = 1; x < X - 1; ++x, ++vMid) t = SetQuad(triangles, t, vMid, vMid + 1, vMid + X - 1, vMid + X);
    t = SetQuad(triangles, t, vMid, vMax, vMid + X - 1, vMax + 1);
  }
  int vTop = vMin - 2;
  t = SetQuad(triangles, t, vMin, vMid, vTop + 1, vTop);
  for (int x = 1; x < X - 1; ++x, --vTop, ++vMid) t = SetQuad(triangles, t, vMid, vMid + 1, vTop, vTop - 1);
  t = SetQuad(triangles, t, vMid, vTop - 2, vTop, vTop - 1);
  return t;
}

// Uses the first ring and the last vertices of the mesh, so the vertices must be set already.
// Corners are passed with the rows swapped against the top face, which makes the triangles face
// down.
int RoundedCube::CreateBottomFace(std::vector<uint32_t>& triangles, int t, int ring) {
  const int X = xSize, Z = zSize;
  const int V = static_cast<int>(mesh->vertexCount());
  int v = 1;
  int vMid = V - (X - 1) * (Z - 1);
  t = SetQuad(triangles, t, ring - 1, vMid, 0, 1);
  for (int x = 1; x < X - 1; ++x, ++v, ++vMid) t = SetQuad(triangles, t, vMid, vMid + 1, v, v + 1);
  t = SetQuad(triangles, t, vMid, v + 2, v, v + 1);
  int vMin = ring - 2;
  vMid -= X - 2;
  int vMax = v + 2;
  for (int z = 1; z < Z - 1; ++z, --vMin, ++vMid, ++vMax) {
    t = SetQuad(triangles, t, vMin, vMid + X - 1, vMin + 1, vMid);
    for (int x = 1; x < X - 1; ++x, ++vMid) t = SetQuad(triangles, t, vMid + X - 1, vMid + X, vMid, vMid + 1);
    t = SetQuad(triangles, t, vMid + X - 1, vMax + 1, vMid, vMax);
  }
  int vTop = vMin - 1;
  t = SetQuad(triangles, t, vTop + 1, vTop, vTop + 2, vMid);
  for (int x = 1; x < X - 1; ++x, --vTop, ++vMid) t = SetQuad(triangles, t, vTop, vTop - 1, vMid, vMid + 1);
  t = SetQuad(triangles, t, vTop, vTop - 1, vMid, vTop - 2);
  return t;
}

void RoundedCube::CreateColliders(bool meshCollider) {
  if (autoRenderer && !autoCollider) return;
  if (meshCollider) {
    auto* c = node()->AddComponent<rp::MeshCollider>();
    c->SetMesh(mesh);
    if (node()->GetComponent<InverseCollider>()) {
      // A convex hull would fill in the hollow of the inverted box.
      c->SetConvex(false);
      if (auto* body = node()->GetComponent<rp::RigidBody>()) body->SetKinematic(true);
    } else {
      c->SetConvex(true);
    }
    return;
  }
  const float X = static_cast<float>(xSize), Y = static_cast<float>(ySize), Z = static_cast<float>(zSize);
  const float r = static_cast<float>(roundness), o = outbuf;
  // Each box keeps its full length on one axis and loses the roundness at both ends of the other
  // two: size 4 and roundness 1 give 4 by 2 by 2 and its two turns.
  AddBoxCollider(X, Y - 2 * r, Z - 2 * r);
  AddBoxCollider(X - 2 * r, Y, Z - 2 * r);
  AddBoxCollider(X - 2 * r, Y - 2 * r, Z);
  glm::vec3 min(o * r);
  glm::vec3 half = glm::vec3(X, Y, Z) * o * 0.5f;
  glm::vec3 max = glm::vec3(X, Y, Z) * o - min;
  // With size 4, roundness 1 and outbuf 1.1, min is 1.1, half 2.2 and max 3.3, which become -1.1,
  // 0 and 1.1 once centred.
  AddCapsuleCollider(0, half.x, min.y, min.z);
  AddCapsuleCollider(0, half.x, min.y, max.z);
  AddCapsuleCollider(0, half.x, max.y, min.z);
  AddCapsuleCollider(0, half.x, max.y, max.z);
  AddCapsuleCollider(1, min.x, half.y, min.z);
  AddCapsuleCollider(1, min.x, half.y, max.z);
  AddCapsuleCollider(1, max.x, half.y, min.z);
  AddCapsuleCollider(1, max.x, half.y, max.z);
  AddCapsuleCollider(2, min.x, min.y, half.z);
  AddCapsuleCollider(2, min.x, max.y, half.z);
  AddCapsuleCollider(2, max.x, min.y, half.z);
  AddCapsuleCollider(2, max.x, max.y, half.z);
}

void RoundedCube::AddBoxCollider(float x, float y, float z) {
  node()->AddComponent<rp::BoxCollider>(glm::vec3(x, y, z), glm::vec3(0));
}

void RoundedCube::AddCapsuleCollider(int direction, float x, float y, float z) {
  glm::vec3 center = glm::vec3(x, y, z) - glm::vec3(xSize, ySize, zSize) * outbuf * 0.5f;
  // Each capsule sits at the middle of its edge, so its centre on its own axis is 0 and so is its
  // height: it acts as a sphere pushed out by the outbuf factor.
  node()->AddComponent<rp::CapsuleCollider>(static_cast<float>(roundness), center[direction] * 2, direction, center);
}

// Negating the normals turns the lighting and swapping two corners of a triangle turns its visible
// side, so both are needed. The mesh is changed in place; a second call would undo the first.
void InverseCollider::Invert() {
  auto* filter = node()->GetComponent<rp::MeshFilter>();
  if (!filter || !filter->mesh) return;
  auto& m = *filter->mesh;
  std::vector<glm::vec3> n = m.normals();
  for (auto& v : n) v = -v;
  m.SetNormals(std::move(n));
  for (int s = 0; s < m.subMeshCount(); ++s) {
    std::vector<uint32_t> idx = m.GetIndices(s);
    for (size_t i = 0; i + 1 < idx.size(); i += 3) std::swap(idx[i], idx[i + 1]);
    m.SetIndices(std::move(idx), s);
  }
  if (auto* collider = node()->GetComponent<rp::MeshCollider>()) collider->SetMesh(filter->mesh);
}

}  // namespace game
