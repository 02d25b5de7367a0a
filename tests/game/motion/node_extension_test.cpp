#include "game/motion/node_extension.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"

namespace game {
namespace {

namespace NE = NodeExtension;

// A node with a box mesh of the given size, shown by a renderer.
rp::Node* Box(rp::Scene& s, const char* name, glm::vec3 size, rp::Node* parent = nullptr) {
  rp::Node* n = s.CreateNode(name, parent);
  n->AddComponent<rp::MeshFilter>()->mesh = rp::primitives::Box(size);
  n->AddComponent<rp::MeshRenderer>();
  return n;
}

TEST(NodeBounds, AnObjChildsBoxStartsAtTheOriginAndIsRelativeToObj) {
  rp::Scene s;
  rp::Node* go = s.CreateNode("go");
  go->SetPosition({5, 0, 0});
  rp::Node* obj = s.CreateNode("obj", go);
  // One mesh from y = 1 to y = 3 above obj: the box runs from 0 to 3, since it starts at the origin.
  rp::Node* part = Box(s, "part", {1, 2, 1}, obj);
  part->SetLocalPosition({0, 2, 0});
  rp::Bounds b = NE::Bounds(go);
  EXPECT_NEAR(b.min().y, 0, 1e-5);
  EXPECT_NEAR(b.max().y, 3, 1e-5);
  EXPECT_NEAR(b.center.x, 0, 1e-5);  // relative to obj, not to the world
  // Without a renderer of its own the node's top and bottom include the box centre.
  EXPECT_NEAR(NE::Top(go).y, 3, 1e-5);
  EXPECT_NEAR(NE::Bottom(go).y, 0, 1e-5);
  // An inactive part no longer counts; nothing at all gives the zero box at the origin.
  part->SetActive(false);
  EXPECT_EQ(NE::Bounds(go).size(), glm::vec3(0));
}

TEST(NodeBounds, TopAndBottomOfARenderedNodeAreHalfItsHeightAway) {
  rp::Scene s;
  rp::Node* n = Box(s, "n", {2, 4, 2});
  n->SetPosition({1, 10, 0});
  EXPECT_NEAR(glm::distance(NE::Top(n), glm::vec3(1, 12, 0)), 0, 1e-5);
  EXPECT_NEAR(glm::distance(NE::Bottom(n), glm::vec3(1, 8, 0)), 0, 1e-5);
  EXPECT_NEAR(NE::Size(n).y, 4, 1e-5);
  EXPECT_NEAR(NE::Extent(n).x, 1, 1e-5);
}

TEST(NodeBounds, GetAboveMovesEveryAxisOrOnlyTheFlaggedOnes) {
  rp::Scene s;
  rp::Node* n = Box(s, "n", {1, 2, 1});
  n->SetPosition({7, 7, 7});
  // Sitting on (1, 0, 3): the centre goes half the height above it.
  EXPECT_NEAR(glm::distance(NE::GetAbove(n, glm::vec3(1, 0, 3)), glm::vec3(1, 1, 3)), 0, 1e-5);
  EXPECT_NEAR(glm::distance(NE::GetAbove(n, glm::vec3(1, 0, 3), false, true, false), glm::vec3(7, 1, 7)), 0, 1e-5);
  EXPECT_NEAR(glm::distance(NE::GetAbove(n, glm::vec3(1, 0, 3), true, false, false, 0.5f), glm::vec3(1, 7.5f, 7)), 0, 1e-5);
  rp::Node* base = Box(s, "base", {4, 1, 4});
  base->SetPosition({0, -3, 0});
  NE::Above(n, base);
  EXPECT_NEAR(glm::distance(n->position(), glm::vec3(0, -1.5f, 0)), 0, 1e-5);
}

TEST(NodeBounds, ReSizeScalesOnlyTheGivenAxes) {
  rp::Scene s;
  rp::Node* n = Box(s, "n", {1, 4, 2});
  n->SetLocalScale({2, 1, 1});
  NE::ReSize(n, -1, 2, -1);
  EXPECT_NEAR(glm::distance(n->localScale(), glm::vec3(2, 0.5f, 1)), 0, 1e-5);
  NE::ReSize(n, glm::vec3(1, -1, 4));
  EXPECT_NEAR(glm::distance(n->localScale(), glm::vec3(1, 0.5f, 2)), 0, 1e-5);
}

TEST(NodeHierarchy, ChildFindsTheFirstDirectChildOfThatName) {
  rp::Scene s;
  rp::Node* p = s.CreateNode("p");
  rp::Node* first = s.CreateNode("a", p);
  s.CreateNode("a", p);
  rp::Node* other = s.CreateNode("b", p);
  s.CreateNode("deep", other);
  EXPECT_EQ(NE::Child(p, "a"), first);
  EXPECT_EQ(NE::Child(p, "deep"), nullptr);  // grandchildren do not count
  EXPECT_EQ(NE::Child(p, "A"), nullptr);
  EXPECT_EQ(NE::Children(p).size(), 3u);
  // Orphan and Parent keep the world position.
  other->SetLocalPosition({1, 0, 0});
  p->SetPosition({10, 0, 0});
  NE::Orphan(other);
  EXPECT_EQ(other->position(), glm::vec3(11, 0, 0));
  NE::Parent(other, first);
  EXPECT_EQ(other->position(), glm::vec3(11, 0, 0));
  EXPECT_EQ(NE::Parent(other), first);
  EXPECT_EQ(Vector3Extension::Solo({1, 2, 3}, true, false, true), glm::vec3(1, 0, 3));
  EXPECT_EQ(Vector3Extension::Y({1, 2, 3}), glm::vec3(0, 2, 0));
}

}  // namespace
}  // namespace game
