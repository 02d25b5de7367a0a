/*
 * Checks the ray queries of PhysicsWorld and how colliders enter, change in and leave the
 * simulation. RayBoard places boxes along +z and shoots rays from near the origin; the later tests
 * use compound rings, clones and bodies added late. Two timings run through the file: queries
 * reflect enabling, moving and destroying without a step, while the simulation and its counts are
 * checked after the next Step. Many expected distances are the shape's centre minus its half
 * depth.
 */
#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/log.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/render/primitives.h"
#include "support/ring_board.h"

namespace rp {
namespace {

using testing::MakeFloor;
using testing::MakeRing;

// Boxes in a row along +z in front of a ray from the origin, each on its own layer.
class RayBoard : public ::testing::Test {
 protected:
  Scene s;
  // Bound to a service of s, so s must be declared first.
  PhysicsWorld& world = s.Service<PhysicsWorld>();
  // The box has edges of length 1, so its front face lies at z - 0.5.
  Node* AddBox(const char* name, float z, int layer) {
    Node* n = s.CreateNode(name);
    n->SetLocalPosition({0, 0, z});
    n->SetLayer(layer);
    n->AddComponent<BoxCollider>(glm::vec3(1));
    return n;
  }
  // Collects the names hit and checks two rules on the way: insert fails if a collider is reported
  // twice, and the node's layer bit must be set in the mask.
  std::set<std::string> NamesHit(uint32_t mask, float maxDistance = 1000) {
    std::set<std::string> names;
    for (auto& h : world.RaycastAll({0, 0, 0}, {0, 0, 1}, maxDistance, mask)) {
      EXPECT_TRUE(names.insert(h.node->name()).second) << h.node->name() << " reported twice";
      EXPECT_TRUE((mask >> h.node->layer()) & 1) << h.node->name() << " is off the mask";
    }
    return names;
  }
};

TEST_F(RayBoard, ClosestHitReportsNodePointNormalAndDistance) {
  AddBox("near", 5, 10);
  AddBox("far", 9, 10);
  auto hit = world.Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, 1000, 1u << 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->node->name(), "near");
  EXPECT_EQ(hit->collider, hit->node->GetComponent<BoxCollider>());
  EXPECT_EQ(hit->rigidbody, nullptr);
  // The near box is centred at z = 5, so its face is at 5 - 0.5 = 4.5, and the normal points back
  // towards the ray.
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3);
  EXPECT_NEAR(glm::distance(hit->point, glm::vec3(0, 0, 4.5f)), 0, 1e-3);
  EXPECT_NEAR(glm::distance(hit->normal, glm::vec3(0, 0, -1)), 0, 1e-3);
  // Too short to reach, or aimed away: nothing.
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 4.4f, kAllLayers));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, -1}, 1000, kAllLayers));
}

TEST_F(RayBoard, LayerMasksChooseWhatIsHit) {
  AddBox("first", 3, 10);
  AddBox("second", 6, 11);
  AddBox("third", 9, 12);
  AddBox("fourth", 12, 0);
  // A null closest means the mask must hit nothing.
  struct Case {
    uint32_t mask;
    std::set<std::string> all;
    const char* closest;
  };
  const Case cases[] = {
      {1u << 10, {"first"}, "first"},
      {1u << 11, {"second"}, "second"},
      {1u << 12, {"third"}, "third"},
      {(1u << 11) | (1u << 12), {"second", "third"}, "second"},
      {kAllLayers, {"first", "second", "third", "fourth"}, "first"},
      {1u << 5, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(NamesHit(c.mask), c.all);
    auto hit = world.Raycast({0, 0, 0}, {0, 0, 1}, 1000, c.mask);
    if (c.closest) {
      ASSERT_TRUE(hit);
      EXPECT_EQ(hit->node->name(), c.closest);
    } else {
      EXPECT_FALSE(hit);
    }
  }
  // The front faces lie at 2.5, 5.5, 8.5 and 11.5, so a limit of 7 keeps the first two.
  EXPECT_EQ(NamesHit(kAllLayers, 7), (std::set<std::string>{"first", "second"})) << "limited by distance";
}

TEST_F(RayBoard, DisabledCollidersAndInactiveNodesAreNotHitAndComeBackAtOnce) {
  Node* a = AddBox("a", 3, 0);
  Node* parent = s.CreateNode("parent");
  Node* b = AddBox("b", 6, 0);
  b->SetParent(parent);
  AddBox("c", 9, 0);
  // Step once so the colliders are already in the world before they are switched off.
  s.Step(0.02f);
  a->GetComponent<BoxCollider>()->SetEnabled(false);
  parent->SetActive(false);
  // No step in between: queries see the change at once.
  EXPECT_EQ(NamesHit(kAllLayers), (std::set<std::string>{"c"}));
  EXPECT_EQ(world.Raycast({0, 0, 0}, {0, 0, 1})->node->name(), "c");
  // A step must not bring the switched-off colliders back either.
  s.Step(0.02f);
  EXPECT_EQ(NamesHit(kAllLayers), (std::set<std::string>{"c"}));
  a->GetComponent<BoxCollider>()->SetEnabled(true);
  parent->SetActive(true);
  EXPECT_EQ(NamesHit(kAllLayers), (std::set<std::string>{"a", "b", "c"}));
  EXPECT_EQ(world.Raycast({0, 0, 0}, {0, 0, 1})->node->name(), "a");
}

TEST_F(RayBoard, StaticCollidersFollowTheirNodesAtOnce) {
  Node* a = AddBox("a", 3, 0);
  // The collider is registered at its old place first, so the query below has to notice the move
  // itself.
  s.Step(0.02f);
  a->SetPosition({5, 0, 3});
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}));
  auto hit = world.Raycast({5, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  // The centre is still at z = 3, which puts the face at 3 - 0.5 = 2.5.
  EXPECT_NEAR(hit->distance, 2.5f, 1e-3);
  // Scaled with the node: twice as deep, so its face comes half a unit nearer.
  a->SetLocalScale({1, 1, 2});
  // At scale 2 the half depth is 1, so the distance is 3 - 1 = 2.
  EXPECT_NEAR(world.Raycast({5, 0, 0}, {0, 0, 1})->distance, 2.0f, 1e-3);
}

TEST_F(RayBoard, ShapesChangedBySettersAreSeenAtOnce) {
  Node* n = s.CreateNode("capsule");
  n->SetLocalPosition({0, 0, 5});
  // Radius 0.5, whole length 3, along y: the front is at 5 - 0.5 and the tips are at y = -1.5 and
  // 1.5.
  auto* cap = n->AddComponent<CapsuleCollider>(0.5f, 3.0f, 1);
  // Bullet's rays against rounded shapes are accurate to a few thousandths.
  EXPECT_NEAR(world.Raycast({0, 0, 0}, {0, 0, 1})->distance, 4.5f, 0.01f);
  // Height is the whole length: a ray 1.4 above the centre meets the top cap.
  EXPECT_TRUE(world.Raycast({0, 1.4f, 0}, {0, 0, 1}));
  // 1.6 is above the tip at 1.5.
  EXPECT_FALSE(world.Raycast({0, 1.6f, 0}, {0, 0, 1}));
  cap->SetDirection(0);
  // Direction 0 lays the capsule along x, so the ray that met the top cap now misses and the same
  // offset in x hits.
  EXPECT_FALSE(world.Raycast({0, 1.4f, 0}, {0, 0, 1}));
  EXPECT_TRUE(world.Raycast({1.4f, 0, 0}, {0, 0, 1}));
  // Below twice the radius it is a sphere.
  cap->SetHeight(0.2f);
  // The sphere has radius 0.5, so a ray 0.6 off centre passes and one at 0.4 hits.
  EXPECT_FALSE(world.Raycast({0.6f, 0, 0}, {0, 0, 1}));
  EXPECT_TRUE(world.Raycast({0.4f, 0, 0}, {0, 0, 1}));
  cap->SetCenter({2, 0, 0});
  // The centre is now at x = 2, so this ray is again 0.4 off it.
  EXPECT_TRUE(world.Raycast({2.4f, 0, 0}, {0, 0, 1}));
}

TEST_F(RayBoard, AMeshColliderIsHitOncePerRayAndFollowsMeshEdits) {
  auto mesh = primitives::Box(glm::vec3(2));
  // Run for triangles and for a convex hull: both must give one hit, on the front face at 5 - 1 =
  // 4.
  for (bool convex : {false, true}) {
    SCOPED_TRACE(convex);
    Scene scene;
    Node* n = scene.CreateNode("mesh");
    n->SetLocalPosition({0, 0, 5});
    n->AddComponent<MeshCollider>(mesh, convex);
    auto& w = scene.Service<PhysicsWorld>();
    auto all = w.RaycastAll({0, 0, 0}, {0, 0, 1});
    ASSERT_EQ(all.size(), 1u) << "a closed mesh is entered and left, but it is one collider";
    EXPECT_NEAR(all[0].distance, 4.0f, 0.02f);
  }
  // On a kinematic body the triangles are part of its compound; the hit names the collider.
  {
    Scene scene;
    Node* n = scene.CreateNode("inverted");
    n->SetLocalPosition({0, 0, 5});
    n->AddComponent<MeshFilter>()->mesh = mesh;
    // With no mesh argument the collider uses the one from the MeshFilter already on the node.
    auto* mc = n->AddComponent<MeshCollider>();
    EXPECT_EQ(mc->sharedMesh(), mesh) << "taken from the node's mesh filter";
    // A second shape gives the body more than one child to tell apart. It sits 3 units up, out of
    // the ray's way.
    n->AddComponent<BoxCollider>(glm::vec3(0.5f), glm::vec3(0, 3, 0));
    RigidBodyDef d = DefaultRigidBodyDef();
    d.isKinematic = true;
    n->AddComponent<RigidBody>(d);
    auto hit = scene.Service<PhysicsWorld>().Raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, mc);
    EXPECT_NEAR(hit->distance, 4.0f, 1e-3);
  }
  // Editing the mesh reshapes its collider at the next step.
  Node* n = s.CreateNode("mesh");
  n->SetLocalPosition({0, 0, 5});
  auto own = primitives::Box(glm::vec3(2));
  n->AddComponent<MeshCollider>(own, false);
  // Build the shape from the unedited mesh first, so that the step after the edit has to rebuild
  // it.
  s.Step(0.02f);
  auto moved = own->vertices();
  for (auto& v : moved) v.z -= 1;
  own->SetVertices(moved);
  s.Step(0.02f);
  // The front face was at 4 and every vertex moved 1 nearer, so the distance is 3.
  EXPECT_NEAR(world.Raycast({0, 0, 0}, {0, 0, 1})->distance, 3.0f, 1e-3);
}

TEST(PhysicsCompound, RaysNameTheChildColliderAndItsBody) {
  Scene s;
  auto& w = s.Service<PhysicsWorld>();
  Node* ring = MakeRing(s, {0, 0, 0}, {}, 10);
  auto* body = ring->GetComponent<RigidBody>();
  auto hits = w.RaycastAll({0, 0, -5}, {0, 0, 1}, 100, 1u << 10);
  // Through the hole: the wall in front and the wall behind.
  ASSERT_EQ(hits.size(), 2u);
  // The order of RaycastAll is not relied on, so sort by distance before telling front from back.
  std::sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
  // Each wall spans 0.45 to 0.65 from the centre. The ray enters the front wall by its outer face
  // at -0.65 and the back wall by its inner face at 0.45.
  EXPECT_NEAR(hits[0].point.z, -0.65f, 0.02f);
  EXPECT_NEAR(hits[1].point.z, 0.45f, 0.02f);
  for (auto& h : hits) {
    EXPECT_EQ(h.rigidbody, body);
    EXPECT_EQ(h.collider->node(), h.node);
    EXPECT_EQ(h.node->parent(), ring);
    EXPECT_EQ(h.collider->attachedRigidbody(), body);
    // The reported collider is the one whose wall the point lies on.
    glm::vec3 local = h.node->InverseTransformPoint(h.point);
    // 0.55 is the middle of the wall; the 0.11 tolerance takes in both faces, 0.45 and 0.65.
    EXPECT_NEAR(local.x, 0.55f, 0.11f);
  }
  // Disabling one wall's collider leaves the other.
  hits[1].collider->SetEnabled(false);
  auto after = w.RaycastAll({0, 0, -5}, {0, 0, 1}, 100, 1u << 10);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].collider, hits[0].collider);
}

TEST(PhysicsCompound, DisabledCollidersDropOutOfTheSimulationAtTheNextStep) {
  Scene s;
  MakeFloor(s);
  Node* n = s.CreateNode("box");
  n->SetLocalPosition({0, 0.5f, 0});
  auto* box = n->AddComponent<BoxCollider>(glm::vec3(1));
  n->AddComponent<RigidBody>();
  for (int i = 0; i < 30; ++i) s.Step(0.02f);
  EXPECT_NEAR(n->position().y, 0.5f, 0.01f);
  box->SetEnabled(false);
  for (int i = 0; i < 30; ++i) s.Step(0.02f);
  // Free fall for 0.6 s covers 0.5 * 9.81 * 0.36, about 1.77, which takes the box from 0.5 to
  // about -1.27.
  EXPECT_LT(n->position().y, -1.0f) << "with no collider it falls through the floor";
}

// Steps re-check every collider only after the scene's structure changed; each kind of change
// (scale of a parent, activation, enabling) must still reach a body resting on the floor.
TEST(PhysicsCompound, StructureChangesReachRestingBodiesAtTheNextStep) {
  Scene s;
  MakeFloor(s);
  Node* n = s.CreateNode("box");
  n->SetLocalPosition({0, 0.5f, 0});
  // The collider sits on a child, so the changes below happen on a node other than the body's own.
  Node* part = s.CreateNode("part", n);
  auto* box = part->AddComponent<BoxCollider>(glm::vec3(1));
  n->AddComponent<RigidBody>();
  for (int i = 0; i < 60; ++i) s.Step(0.02f);
  ASSERT_NEAR(n->position().y, 0.5f, 0.01f);
  // A box twice the size rests twice as high: the child's new scale rebuilt the compound.
  part->SetLocalScale(glm::vec3(2));
  // The body has been resting and may be asleep; awake, it can be pushed up out of the floor by
  // the larger box.
  n->GetComponent<RigidBody>()->WakeUp();
  for (int i = 0; i < 60; ++i) s.Step(0.02f);
  EXPECT_NEAR(n->position().y, 1.0f, 0.02f);
  part->SetActive(false);
  for (int i = 0; i < 30; ++i) s.Step(0.02f);
  // About 1.77 of fall from a height of 1 ends well below 0.5.
  EXPECT_LT(n->position().y, 0.5f) << "an inactive part no longer holds the body up";
  part->SetActive(true);
  // Disabled before any step sees the part active again, so the body goes on falling.
  box->SetEnabled(false);
  for (int i = 0; i < 30; ++i) s.Step(0.02f);
  EXPECT_LT(n->position().y, -1.0f) << "a disabled part no longer holds the body up";
}

TEST(PhysicsLifetime, ClonesSimulateOnTheirOwnAndDestroyedNodesLeaveTheWorld) {
  Scene s;
  auto& w = s.Service<PhysicsWorld>();
  MakeFloor(s);
  Node* ring = MakeRing(s, {0, 2, 0}, {}, 10);
  s.Step(0.02f);
  EXPECT_EQ(w.bodyCount(), 1u);
  // Only the floor counts as static; the ring's boxes belong to its body.
  EXPECT_EQ(w.staticColliderCount(), 1u);
  Node* copy = s.Clone(ring);
  // The copy is moved 3 units aside so the two rings fall without touching.
  copy->SetPosition({3, 4, 0});
  for (int i = 0; i < 100; ++i) s.Step(0.02f);
  EXPECT_EQ(w.bodyCount(), 2u);
  EXPECT_EQ(w.staticColliderCount(), 1u) << "the copy's boxes belong to the copy's body";
  // A ring is 0.3 thick, so its centre rests at 0.15.
  EXPECT_NEAR(ring->position().y, 0.15f, 0.01f);
  EXPECT_NEAR(copy->position().y, 0.15f, 0.01f);
  EXPECT_FLOAT_EQ(copy->position().x, 3);
  auto hit = w.Raycast({3, 0.15f, -5}, {0, 0, 1}, 100, 1u << 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->node->parent(), copy);
  EXPECT_EQ(hit->rigidbody, copy->GetComponent<RigidBody>());

  s.Destroy(ring);
  EXPECT_FALSE(w.Raycast({0, 0.15f, -5}, {0, 0, 1}, 100, 1u << 10)) << "gone at once for queries";
  // Queries drop the ring at once, but the body count is read only after a step.
  s.Step(0.02f);
  EXPECT_EQ(w.bodyCount(), 1u);
  // Destroying one wall takes its box out of the body; the rest of the ring stays put.
  Node* wall = hit->node;
  s.Destroy(wall);
  auto rest = w.RaycastAll({3, 0.15f, -5}, {0, 0, 1}, 100, 1u << 10);
  // The ray used to cross two walls of the copy; one is left. The pointer to the destroyed wall is
  // only compared, never followed.
  EXPECT_EQ(rest.size(), 1u);
  for (auto& h : rest) EXPECT_NE(h.node, wall);
  for (int i = 0; i < 25; ++i) s.Step(0.02f);
  EXPECT_NEAR(copy->position().y, 0.15f, 0.01f);
}

TEST(PhysicsLifetime, ABodyAddedAfterItsCollidersTakesThemOver) {
  Scene s;
  auto& w = s.Service<PhysicsWorld>();
  Node* n = s.CreateNode("late");
  n->SetLocalPosition({0, 5, 0});
  n->AddComponent<BoxCollider>(glm::vec3(1));
  Node* child = s.CreateNode("child", n);
  child->AddComponent<CapsuleCollider>(0.3f, 1.0f);
  s.Step(0.02f);
  // Without a body above them, both the box and the child's capsule count as static colliders.
  EXPECT_EQ(w.staticColliderCount(), 2u);
  auto* rb = n->AddComponent<RigidBody>();
  // The child's collider is attached to the new body as soon as it is added; the static count is
  // read after the steps.
  EXPECT_EQ(child->GetComponent<CapsuleCollider>()->attachedRigidbody(), rb);
  for (int i = 0; i < 10; ++i) s.Step(0.02f);
  EXPECT_EQ(w.staticColliderCount(), 0u);
  EXPECT_LT(n->position().y, 5.0f) << "the body falls";
  // The child has no offset of its own, so it must stay level with the falling parent.
  EXPECT_NEAR(child->position().y, n->position().y, 1e-5);
}

TEST(PhysicsLifetime, NonConvexMeshOnADynamicBodyIsReported) {
  // Declared before the scene so that it is already capturing when the collider is added.
  CaptureSink log;
  Scene s;
  Node* n = s.CreateNode("bad");
  n->AddComponent<RigidBody>();
  // The body is left at its defaults, not kinematic, which is what makes a non-convex mesh a
  // problem here.
  n->AddComponent<MeshCollider>(primitives::Box(), false);
  bool found = false;
  for (auto& line : log.Lines()) found |= line.find("non-convex") != std::string::npos;
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace rp
