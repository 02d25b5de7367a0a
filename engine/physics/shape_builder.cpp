/*
 * Turns a collider's settings and its node's scale into a Bullet shape, and tells when that shape
 * has gone stale. BuildShape records the scale, mesh and mesh version it used; NeedsRebuild
 * compares them with the present ones. Sizes are scaled by absolute values, while centres and mesh
 * points keep the sign, so a mirrored node mirrors them. Old shapes are moved to the world's
 * retired lists rather than freed.
 */
#include "engine/physics/shape_builder.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/mesh/mesh.h"

namespace rp::physics_detail {

void BuildShape(PhysicsWorld::Impl& impl, ColliderRec& rec, glm::vec3 scale) {
  glm::vec3 s = glm::abs(scale);
  // The move leaves rec.shape null, so the early returns below leave the collider without a shape.
  if (rec.shape) impl.retiredShapes.push_back(std::move(rec.shape));
  if (rec.triangles) impl.retiredMeshes.push_back(std::move(rec.triangles));
  rec.builtScale = scale;
  rec.shapeDirty = false;
  Collider* c = rec.collider;
  if (c->shape() == Collider::Shape::Box) {
    auto* box = static_cast<BoxCollider*>(c);
    // Size (2, 0, 1) at scale (1, 1, 3) gives half extents (1, 0.0001, 1.5): the floor keeps a
    // flat box from having no thickness.
    glm::vec3 half = glm::max(glm::abs(box->size()) * s * 0.5f, glm::vec3(1e-4f));
    auto shape = std::make_unique<btBoxShape>(Bt(half));
    // Bullet keeps the margin inside a box; thin boxes need a thinner one.
    shape->setMargin(std::min(0.04f, std::min(half.x, std::min(half.y, half.z)) * 0.5f));
    rec.shape = std::move(shape);
    rec.offset = box->center() * scale;
  } else if (c->shape() == Collider::Shape::Capsule) {
    auto* cap = static_cast<CapsuleCollider*>(c);
    int d = cap->direction();
    if (d < 0 || d > 2) {
      if (!rec.warned)
        LogWarning("CapsuleCollider on \"" + c->node()->name() + "\": direction " + std::to_string(d) +
                   " is not 0, 1 or 2; using 1 (y)");
      rec.warned = true;
      d = 1;
    }
    float axisScale = s[d];
    // The modulo picks the two axes across the capsule: for direction 1 they are 2 and 0. The
    // larger scale wins, as a capsule's cross-section must stay round.
    float radialScale = std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
    float radius = std::max(cap->radius() * radialScale, 1e-4f);
    // Bullet wants the height without the two caps: a scaled height of 8 with radius 1.5 leaves 5.
    // A height below the diameter gives 0, a sphere.
    float cylinder = std::max(0.0f, cap->height() * axisScale - 2 * radius);
    if (d == 0)
      rec.shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
    else if (d == 2)
      rec.shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
    else
      rec.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
    rec.offset = cap->center() * scale;
  } else {
    auto* mc = static_cast<MeshCollider*>(c);
    rec.offset = glm::vec3(0);
    const Mesh* mesh = mc->sharedMesh().get();
    rec.builtMesh = mesh;
    // Recorded before the returns below, so an empty mesh is not built again until it changes.
    rec.builtMeshVersion = mesh ? mesh->version() : 0;
    if (!mesh || mesh->vertices().empty()) return;
    if (mc->convex()) {
      auto hull = std::make_unique<btConvexHullShape>();
      // Posts of one capacity generate equal meshes: their hull is computed once, by content.
      uint64_t key = 1469598103934665603ull;
      auto mix = [&key](const void* data, size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) key = (key ^ b[i]) * 1099511628211ull;
      };
      // The scale is part of the key because the cached points are already scaled.
      mix(mesh->vertices().data(), mesh->vertices().size() * sizeof(glm::vec3));
      mix(&scale, sizeof scale);
      auto cached = impl.hullCache.find(key);
      if (cached != impl.hullCache.end()) {
        // False puts off the bounds update, which one recalcLocalAabb after the loop does for all
        // points.
        for (const btVector3& p : cached->second) hull->addPoint(p, false);
        hull->recalcLocalAabb();
      } else {
        for (glm::vec3 v : mesh->vertices()) hull->addPoint(Bt(v * scale), false);
        hull->recalcLocalAabb();
        hull->optimizeConvexHull();
        // Bounds the cache at 64 hulls. Hulls in use hold their own copies of the points, so
        // clearing does not touch them.
        if (impl.hullCache.size() >= 64) impl.hullCache.clear();
        impl.hullCache.emplace(key, std::vector<btVector3>(hull->getUnscaledPoints(), hull->getUnscaledPoints() + hull->getNumPoints()));
      }
      // A hull's margin lies outside its points; keep it small so things rest where they look.
      hull->setMargin(0.01f);
      rec.shape = std::move(hull);
    } else {
      std::vector<uint32_t> idx = mesh->triangles();
      if (idx.size() < 3) return;
      auto tris = std::make_unique<btTriangleMesh>(true, false);
      const auto& vs = mesh->vertices();
      // One or two indices at the end that make no whole triangle are ignored: 7 indices give 2
      // triangles.
      for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        // Indices left over from before the vertices shrank name nothing: leave them out.
        if (idx[i] >= vs.size() || idx[i + 1] >= vs.size() || idx[i + 2] >= vs.size()) continue;
        tris->addTriangle(Bt(vs[idx[i]] * scale), Bt(vs[idx[i + 1]] * scale), Bt(vs[idx[i + 2]] * scale));
      }
      if (tris->getNumTriangles() == 0) return;
      rec.shape = std::make_unique<btBvhTriangleMeshShape>(tris.get(), true);
      // The shape only points at the triangle data, so the record must keep it alive as long as
      // the shape.
      rec.triangles = std::move(tris);
    }
  }
  if (rec.shape) rec.shape->setUserPointer(&rec);
}

bool NeedsRebuild(const ColliderRec& rec, glm::vec3 scale) {
  // The comparison is exact, so even a tiny change of scale causes a rebuild.
  if (rec.shapeDirty || scale != rec.builtScale) return true;
  if (rec.collider->shape() == Collider::Shape::Mesh) {
    auto* mc = static_cast<const MeshCollider*>(rec.collider);
    const Mesh* m = mc->sharedMesh().get();
    // The pointer catches a swapped mesh, the version one edited in place.
    return m != rec.builtMesh || (m && m->version() != rec.builtMeshVersion);
  }
  return false;
}

}  // namespace rp::physics_detail
