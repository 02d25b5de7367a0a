#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/core/board_camera.h"
#include "game/motion/node_extension.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

namespace NE = NodeExtension;
using testing::GameHarness;
using testing::HarnessOptions;

// Gives the hoop a colour but no scene node, so it suits only calls that touch the lists and
// colours.
HoopRef H(BallColor c) {
  auto h = std::make_shared<Hoop>();
  h->color = c;
  return h;
}

TEST(PostStack, FullEmptyCompleteAndPeekFollowTheirRules) {
  constexpr auto R = BallColor::Red, B = BallColor::Blue;
  Post p;
  p.capacity = 4;
  for (auto c : {R, R, R}) p.Push(H(c));
  EXPECT_FALSE(p.Full());
  // Three resting plus one projected makes 4, the capacity, so the place is reserved before the
  // hoop lands.
  auto flying = H(R);
  p.Project(flying);
  EXPECT_TRUE(p.Full());
  EXPECT_FALSE(p.Complete());  // only resting hoops count: 3 of 4
  EXPECT_EQ(p.Peek(true), flying);
  EXPECT_EQ(p.Peek(false), p.hoops.back());
  // Pushing a hoop that was projected moves it from one list to the other, so it is never counted
  // twice.
  p.Push(flying);
  EXPECT_TRUE(p.projectedHoops.empty());
  EXPECT_TRUE(p.Complete());
  p.hoops[1]->color = B;
  EXPECT_FALSE(p.Complete());

  Post empty;
  empty.capacity = 4;
  // Popping with nothing resting gives null, which callers have to expect.
  EXPECT_EQ(empty.Pop(), nullptr);
  empty.Project(H(B));
  EXPECT_TRUE(empty.Complete());  // nothing resting: complete even with a hoop on its way
  EXPECT_FALSE(empty.Empty());
  auto stranger = H(R);
  empty.Push(stranger);  // never projected: appended, the projected list left alone
  EXPECT_EQ(empty.hoops.size(), 1u);
  EXPECT_EQ(empty.projectedHoops.size(), 1u);
  EXPECT_EQ(empty.Pop(), stranger);
  EXPECT_TRUE(empty.hoops.empty());
}

// A pack whose first level has posts of capacity 2, 3, 4 and 5 with a vial "Red, Null, Blue".
rp::nrbf::Level Mixed(int) {
  rp::nrbf::Level l;
  // Each -1 is an empty slot that still counts towards capacity: {0, -1, 3} makes a post of 3 with
  // two hoops. The four vials give 2 + 2 + 3 + 0 = 7 hoops.
  l.vialContents = {{0, 3}, {0, -1, 3}, {-1, 2, 2, 1}, {-1, -1, -1, -1, -1}};
  l.vialPositions = {{-2.5f, 0}, {-0.8f, 0}, {0.8f, 0}, {2.5f, 0}};
  return l;
}

class BuiltBoard : public ::testing::Test {
 protected:
  // Declared before the harness, so it is destroyed after it and the pack's directory outlives the
  // game that uses it.
  rp::testing::TempDir assets;
  std::unique_ptr<GameHarness> h;
  void SetUp() override {
    testing::WriteLevelPack(assets.Path(), 2, Mixed);
    HarnessOptions o;
    o.assetsDir = assets.Path();
    o.level = 1;
    h = std::make_unique<GameHarness>(o);
    ASSERT_TRUE(h->ok());
  }
  rp::Node* Obj(size_t post) { return NE::Child(Post::pool.at(post)->go.get(), "obj"); }
};

TEST_F(BuiltBoard, RodsFromTheCapacityUpToFourAreHidden) {
  struct Case {
    size_t post;
    std::vector<bool> shown;  // rods 1..4
  };
  // Rod n shows while n is below the capacity: capacity 2 leaves only rod 1, and capacity 5 shows
  // all four.
  for (const Case& c : {Case{0, {true, false, false, false}}, Case{1, {true, true, false, false}}, Case{2, {true, true, true, false}},
                        Case{3, {true, true, true, true}}}) {
    for (int n = 1; n <= 4; ++n)
      EXPECT_EQ(NE::Child(Obj(c.post), "rod" + std::to_string(n))->activeSelf(), c.shown[n - 1]) << c.post << " rod " << n;
  }
}

TEST_F(BuiltBoard, TheRecordBuildsHoopsTopFirstAndPostsOfTheSlotCount) {
  // "Red, Null, Blue": two hoops, red above blue, on a post of capacity 3.
  PostRef p = Post::pool.at(1);
  EXPECT_EQ(p->capacity, 3);
  ASSERT_EQ(p->hoops.size(), 2u);
  // Index 0 is the bottom of the stack and the back is the top, the reverse of the record's order.
  EXPECT_EQ(p->hoops[0]->color, BallColor::Blue);
  EXPECT_EQ(p->hoops[1]->color, BallColor::Red);
  EXPECT_GT(p->hoops[1]->go->position().y, p->hoops[0]->go->position().y);
  // The pool holds every hoop in record order, vial by vial, top first.
  std::vector<BallColor> order;
  for (auto& hoop : Hoop::pool) order.push_back(hoop->color);
  using C = BallColor;
  EXPECT_EQ(order, (std::vector<C>{C::Red, C::Blue, C::Red, C::Blue, C::Yellow, C::Yellow, C::Orange}));
  EXPECT_EQ(Post::pool.at(3)->capacity, 5);
  EXPECT_TRUE(Post::pool.at(3)->hoops.empty());
}

TEST_F(BuiltBoard, PickAndDropBoxesCoverThePostAndTheBodiesShareTheirBottom) {
  for (size_t i = 0; i < Post::pool.size(); ++i) {
    rp::Node* go = Post::pool[i]->go.get();
    rp::Bounds b = NE::Bounds(go);
    auto* box = NE::Child(go, "box")->GetComponent<rp::BoxCollider>();
    auto* box2 = NE::Child(go, "box2")->GetComponent<rp::BoxCollider>();
    ASSERT_TRUE(box && box2);
    // The boxes are sized before the unused rods are switched off, so they cover at least the post.
    rp::Bounds pick = rp::Bounds{box->center(), box->size() * 0.5f};
    EXPECT_TRUE(glm::all(glm::lessThanEqual(pick.min(), b.min() + 1e-4f))) << i;
    EXPECT_TRUE(glm::all(glm::greaterThanEqual(pick.max(), b.max() - 1e-4f))) << i;
    // The drop zone is a little larger than the post, and reaches up over the room where a hoop
    // lifted off it floats.
    rp::Bounds drop{box2->center(), box2->size() * 0.5f};
    EXPECT_NEAR(glm::distance(drop.min(), pick.min() - glm::vec3(0.05f)), 0, 1e-5) << i;
    EXPECT_NEAR(glm::distance(drop.max(), pick.max() + glm::vec3(0.05f, 0.05f + kLiftRoom, 0.05f)), 0, 1e-5) << i;
    rp::Node* vis = NE::Child(Obj(i), "vis");
    rp::Node* phys = NE::Child(Obj(i), "phys");
    auto* mc = phys->GetComponent<rp::MeshCollider>();
    ASSERT_NE(mc, nullptr);
    float physBottom = mc->sharedMesh()->bounds().Transformed(phys->localToWorld()).min().y;
    EXPECT_NEAR(physBottom, NE::Bottom(vis).y, 1e-4);
    EXPECT_EQ(glm::vec2(go->position()), glm::vec2(Mixed(1).vialPositions[i][0], 0));
  }
}

TEST_F(BuiltBoard, InitialStacksRestOnTheBottomWithGapsOfOneFifth) {
  // The record {-1, 2, 2, 1} leaves three hoops here, giving two gaps to measure.
  PostRef p = Post::pool.at(2);
  ASSERT_EQ(p->hoops.size(), 3u);
  EXPECT_NEAR(NE::Bottom(p->hoops[0]->go.get()).y, NE::Bottom(p->go.get()).y, 1e-4);
  for (size_t i = 1; i < p->hoops.size(); ++i)
    EXPECT_NEAR(NE::Bottom(p->hoops[i]->go.get()).y - NE::Top(p->hoops[i - 1]->go.get()).y, 0.2f, 1e-4);
}

TEST_F(BuiltBoard, ASecondProjectedHoopLandsOneHoopHeightAboveTheFirst) {
  PostRef p = Post::pool.at(2);
  // The red top hoop comes off first, then the blue one. With three already resting on a post of
  // 4, the second projection goes beyond the capacity, yet it must still get its own height.
  HoopRef a = Post::pool.at(0)->Pop(), b = Post::pool.at(0)->Pop();
  p->Project(a);
  p->Project(b);
  glm::vec3 pa = p->GetNewHoopPos(a), pb = p->GetNewHoopPos(b);
  EXPECT_NEAR(pb.y - pa.y, NE::Bounds(b->go.get()).size().y, 1e-5);
  // The first lands right on the top resting hoop, without the initial gap.
  EXPECT_NEAR(pa.y, NE::GetAbove(a->go.get(), NE::Top(p->hoops.back()->go.get())).y, 1e-5);
}

TEST_F(BuiltBoard, EveryHoopHasItsOwnThreeMaterialsAndPartsNamedNoKeepTheirs) {
  // Two red hoops of the same skin: colouring one leaves the other alone.
  auto* r0 = Hoop::pool[0]->go->GetComponentInChildren<rp::MeshRenderer>();
  // Pool entries 0 and 2 are the red hoops of the first two vials.
  auto* r2 = Hoop::pool[2]->go->GetComponentInChildren<rp::MeshRenderer>();
  ASSERT_TRUE(r0 && r2);
  EXPECT_NE(r0->material(), r2->material());
  ASSERT_EQ(r0->sharedMaterials.size(), 3u);
  EXPECT_EQ(r0->sharedMaterials[0], r0->sharedMaterials[2]);
  EXPECT_EQ(r0->sharedMaterials[0], r0->material());
  // Paints the first hoop green; if the material were shared, the second would no longer match
  // entry 0, the red of the colour table.
  r0->material()->color = {0, 1, 0, 1};
  EXPECT_EQ(r2->material()->color, h->game().hoopColorValues[0]);
  // The template is untouched, and a skull skin's eyes (named "no") keep the template's colour.
  rp::Node* skull = h->scene().Find("hoop_skull");
  auto clone = Hoop::Create(BallColor::Magenta, 4);
  for (auto* r : clone->go->GetComponentsInChildren<rp::MeshRenderer>()) {
    if (r->node()->name() == "no")
      EXPECT_NE(r->sharedMaterial()->color, h->game().hoopColorValues[8]);
    else
      EXPECT_EQ(r->sharedMaterial()->color, h->game().hoopColorValues[8]);
  }
  for (auto* r : skull->GetComponentsInChildren<rp::MeshRenderer>()) EXPECT_NE(r->sharedMaterial()->color, h->game().hoopColorValues[8]);
}

TEST_F(BuiltBoard, ResetDestroysTheBoardButNotTheTemplates) {
  // Handles test false once their node is destroyed, where raw pointers would dangle. They are
  // gathered before the resets because those empty the pools.
  std::vector<rp::Handle<rp::Node>> nodes;
  for (auto& p : Post::pool) nodes.push_back(p->go);
  for (auto& hp : Hoop::pool) nodes.push_back(hp->go);
  Post::Reset();
  Hoop::Reset();
  EXPECT_TRUE(Post::pool.empty());
  EXPECT_TRUE(Hoop::pool.empty());
  for (auto& n : nodes) EXPECT_FALSE(n);
  for (auto& t : Hoop::templates) EXPECT_TRUE(t);
  EXPECT_NE(h->scene().Find("post"), nullptr);
}

}  // namespace
}  // namespace game
