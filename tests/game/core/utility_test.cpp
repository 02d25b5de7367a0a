/*
 * Checks how fingers pressed into the engine's input reach Util::touches at each scene step, and
 * where they go instead while throttling is on. The tests share a fixture that puts one Utility
 * into a fresh scene. Util keeps its lists in static fields, so they are reset around each test.
 */
#include "game/core/utility.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "game/core/util.h"
#include "game/registration.h"

namespace game {
namespace {

class TouchFeedTest : public ::testing::Test {
 protected:
  rp::Scene scene;
  rp::Input* input = nullptr;
  Utility* utility = nullptr;
  void SetUp() override {
    // The reset has to precede the creation of the Utility, which registers itself in
    // Util::utility.
    ResetStaticState();
    input = &scene.Service<rp::Input>();
    utility = scene.CreateNode("Utility")->AddComponent<Utility>();
  }
  void TearDown() override { ResetStaticState(); }
};

TEST_F(TouchFeedTest, CreationAsksForSixtyFramesAndBecomesTheHost) {
  EXPECT_EQ(scene.time().targetFrameRate, 60);
  EXPECT_EQ(Util::utility.get(), utility);
}

TEST_F(TouchFeedTest, EveryFrameGetsAFreshListOfItsOwnTouchesInEngineOrder) {
  scene.Step(1.0f / 60);
  EXPECT_TRUE(Util::touches->empty());
  input->Press(0, {10, 20});
  input->Press(1, {30, 40});
  scene.Step(1.0f / 60);
  auto kept = Util::touches;
  ASSERT_EQ(kept->size(), 2u);
  EXPECT_EQ((*kept)[0].fingerId, 0);
  EXPECT_EQ((*kept)[1].position, glm::vec2(30, 40));
  input->Release(0);
  scene.Step(1.0f / 60);
  // A reader that kept last frame's list still sees last frame; the field holds this frame's.
  EXPECT_EQ((*kept)[0].phase, rp::TouchPhase::Began);
  EXPECT_EQ((*Util::touches)[0].phase, rp::TouchPhase::Ended);
  // A lifted finger stays listed in the frame of its release, so index 1 is still finger 1, which
  // did not move.
  EXPECT_EQ((*Util::touches)[1].phase, rp::TouchPhase::Stationary);
}

TEST_F(TouchFeedTest, ThrottlingHidesTouchesAndQueuesTheFirstOfEachFrameUntilReleased) {
  input->Press(0, {1, 1});
  input->Press(1, {2, 2});
  Util::Throttle();
  for (int i = 0; i < 3; ++i) {
    scene.Step(1.0f / 60);
    EXPECT_TRUE(Util::touches->empty());
  }
  // Two fingers over three frames give three entries, not six, because only finger 0, the first,
  // is queued. The release frame below adds the fourth.
  ASSERT_EQ(Util::queuedTouches.size(), 3u);
  EXPECT_EQ(Util::queuedTouches.front().fingerId, 0);
  input->Release(0);
  input->Release(1);
  scene.Step(1.0f / 60);
  scene.Step(1.0f / 60);  // no finger down: nothing more is queued
  EXPECT_EQ(Util::queuedTouches.size(), 4u);
  Util::Release();
  input->Press(2, {5, 5});
  scene.Step(1.0f / 60);
  EXPECT_TRUE(Util::queuedTouches.empty());
  ASSERT_EQ(Util::touches->size(), 1u);
  EXPECT_EQ((*Util::touches)[0].fingerId, 2);
}

}  // namespace
}  // namespace game
