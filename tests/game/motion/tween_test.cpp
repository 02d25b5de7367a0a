#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "game/core/util.h"
#include "game/core/utility.h"
#include "game/motion/node_extension.h"
#include "game/registration.h"

namespace game {
namespace {

namespace NE = NodeExtension;

TEST(Juice, SamplePointsOfEveryCurve) {
  struct Case {
    Motion m;
    float v[5];  // at 0, 0.25, 0.5, 0.75, 1
  };
  const float p[5] = {0, 0.25f, 0.5f, 0.75f, 1};
  for (const Case& c : {Case{Motion::LINEAR, {0, 0.25f, 0.5f, 0.75f, 1}},
                        Case{Motion::SIN, {0, 0.3827f, 0.7071f, 0.9239f, 1}},
                        Case{Motion::ACCELERATE, {0, 0.3827f, 0.7071f, 0.9239f, 1}},
                        Case{Motion::DECELERATE, {0, 0.0761f, 0.2929f, 0.6173f, 1}},
                        Case{Motion::COS, {0, 0.0761f, 0.2929f, 0.6173f, 1}},
                        Case{Motion::QUAD, {0, 0.0625f, 0.25f, 0.5625f, 1}},
                        Case{Motion::CUBE, {0, 0.015625f, 0.125f, 0.421875f, 1}},
                        Case{Motion::CUBE_DOWN, {0, 0.015625f, 0.125f, 0.421875f, 1}},
                        Case{Motion::SMOOTH, {0, 0.1562f, 0.5f, 0.8438f, 1}},
                        Case{Motion::SMOOTHER, {0, 0.1035f, 0.5f, 0.8965f, 1}},
                        Case{Motion::DAMP, {0, 0.1074f, -0.1622f, 0.1230f, 0}},
                        Case{Motion::CUBE_UP, {0, 0.5781f, 0.875f, 0.9844f, 1}}})
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(Tools::Juice(p[i], c.m), c.v[i], 1e-4) << int(c.m) << " at " << p[i];
  // Not clamped: past 1 the formulas extrapolate; an unknown kind is linear.
  EXPECT_GT(Tools::Juice(1.2f, Motion::QUAD), 1.0f);
  EXPECT_FLOAT_EQ(Tools::Juice(0.3f, static_cast<Motion>(42)), 0.3f);
}

class TweenTest : public ::testing::Test {
 protected:
  rp::Scene scene;
  rp::Node* node = nullptr;
  int pre = 0, done = 0;
  void SetUp() override {
    ResetStaticState();
    scene.CreateNode("Utility")->AddComponent<Utility>();
    node = scene.CreateNode("n");
  }
  void TearDown() override { ResetStaticState(); }
  void Frame() { scene.Step(0.1f); }
  Callback Pre() {
    return [this] { ++pre; };
  }
  Callback Done() {
    return [this] { ++done; };
  }
};

TEST_F(TweenTest, NegativeOrZeroDurationsSnapAndFinishInsideTheCall) {
  for (float dur : {-1.0f, 0.0f}) {
    node->SetPosition({0, 0, 0});
    NE::To(node, {1, 2, 3}, dur, -1, Motion::LINEAR, Pre(), Done());
    EXPECT_EQ(node->position(), glm::vec3(1, 2, 3));
  }
  EXPECT_EQ(pre, 2);
  EXPECT_EQ(done, 2);
}

TEST_F(TweenTest, APositionTweenStepsAtOnceAndAtFrameEndsThenSnapsOneStepLate) {
  scene.Step(0.1f);  // the frame time the first inline step reads
  NE::To(node, {10, 0, 0}, 0.3f, -1, Motion::LINEAR, Pre(), Done());
  EXPECT_EQ(pre, 1);
  EXPECT_NEAR(node->position().x, 10.0f / 3, 1e-4);  // 0.1 of 0.3 s, inside the call
  Frame();  // end of the next frame: 0.2 s
  EXPECT_NEAR(node->position().x, 20.0f / 3, 1e-4);
  Frame();  // 0.3 s: the clamped fraction reaches 1 but the snap comes a step later
  EXPECT_NEAR(node->position().x, 10, 1e-4);
  EXPECT_EQ(done, 0);
  Frame();
  EXPECT_EQ(node->position(), glm::vec3(10, 0, 0));
  EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, TheEasedFractionIsClampedSoNoCurveOvershootsOrGoesBack) {
  scene.Step(0.05f);
  NE::To(node, {1, 0, 0}, 1.0f, -1, Motion::DAMP);
  // 19 frame ends after the inline step bring the elapsed time to 1 s; the snap is the step after.
  for (int i = 0; i < 19; ++i) {
    EXPECT_GE(node->position().x, 0.0f);
    EXPECT_LE(node->position().x, 0.2f);
    scene.Step(0.05f);
  }
  EXPECT_LT(node->position().x, 1.0f);
  scene.Step(0.05f);
  EXPECT_EQ(node->position(), glm::vec3(1, 0, 0));
}

TEST_F(TweenTest, ADestroyedNodeIsNoLongerWrittenAndDoneStillRuns) {
  NE::To(node, {5, 0, 0}, 0.5f, -1, Motion::LINEAR, Pre(), Done());
  // Taken while the node lives: its memory is freed at the end of the frame it died in.
  rp::Handle<rp::Node> gone(node);
  scene.Destroy(node);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(done, 1);
  // A tween of a node already gone starts nothing and runs neither callback.
  NE::To(gone, {1, 1, 1}, 0.1f, -1, Motion::LINEAR, Pre(), Done());
  EXPECT_EQ(pre, 1);
  EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, ScaleTweensAndTheirFixedCurveVariants) {
  node->SetLocalScale({2, 2, 2});
  NE::GoByScale(node, 0.5f, 0.2f, Pre(), Done());
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(node->localScale(), glm::vec3(1, 1, 1));
  EXPECT_EQ(done, 1);
  // Two tweens on one node run side by side; the one that ends last leaves its target.
  NE::ToScale(node, {3, 3, 3}, 0.1f);
  NE::ToScale(node, {4, 4, 4}, 0.4f);
  for (int i = 0; i < 8; ++i) Frame();
  EXPECT_EQ(node->localScale(), glm::vec3(4, 4, 4));
}

TEST_F(TweenTest, SpeedGivesTheDurationWhenNoneIsGiven) {
  scene.Step(0.1f);
  NE::To(node, {2, 0, 0}, -1, 10);  // 0.2 s
  EXPECT_NEAR(node->position().x, 1, 1e-4);
  Frame();
  Frame();
  EXPECT_EQ(node->position(), glm::vec3(2, 0, 0));
}

TEST(Shuffle, PermutesAndLeavesShortListsAlone) {
  std::vector<int> none, one{7}, many{1, 2, 3, 4, 5, 6, 7, 8};
  ListExtension::Shuffle(none);
  ListExtension::Shuffle(one);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(one, std::vector<int>{7});
  auto copy = many;
  ListExtension::Shuffle(many);
  std::sort(many.begin(), many.end());
  EXPECT_EQ(many, copy);
}

TEST(Shuffle, TheSameSeedGivesTheSameOrder) {
  std::vector<int> start(20);
  for (int i = 0; i < 20; ++i) start[i] = i;
  auto shuffled = [&](uint64_t seed) {
    rp::Random random(seed);
    auto list = start;
    ListExtension::Shuffle(list, random);
    return list;
  };
  EXPECT_EQ(shuffled(7), shuffled(7));
  EXPECT_NE(shuffled(7), start);
  EXPECT_NE(shuffled(7), shuffled(8));
  // The shared generator repeats too once it is seeded again.
  auto list = start, again = start;
  ListExtension::Rng().Seed(42);
  ListExtension::Shuffle(list);
  ListExtension::Rng().Seed(42);
  ListExtension::Shuffle(again);
  EXPECT_EQ(list, again);
  EXPECT_EQ(list, shuffled(42));
}

}  // namespace
}  // namespace game
