#include "game/components/mask_follow.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/input/input.h"

namespace game {
namespace {

// An orthographic camera seeing x and y from -4 to 4 on a 512 x 512 screen (1/64 of a unit per
// pixel, so the tie cases stay exact), a 2 x 2 front sheet at the origin, a back sheet and the mask.
class MaskFollowTest : public ::testing::Test {
 protected:
  rp::Scene scene;
  rp::Input& input = scene.Service<rp::Input>();
  rp::Node* front = nullptr;
  rp::Node* back = nullptr;
  MaskFollow* mask = nullptr;

  void SetUp() override {
    scene.Service<rp::Screen>().SetSize({512, 512});
    rp::Node* camNode = scene.CreateNode("cam");
    camNode->SetLocalPosition({0, 0, -10});
    auto* cam = camNode->AddComponent<rp::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 4;
    front = Sprite("front", {2, 2});
    back = Sprite("back", {2, 2});
    rp::Node* m = Sprite("mask", {1, 4});
    mask = m->AddComponent<MaskFollow>();
    mask->frontside = front->GetComponent<rp::SpriteRenderer>();
    mask->backside = back->GetComponent<rp::SpriteRenderer>();
    mask->originDot = Sprite("origin", {0.2f, 0.2f})->GetComponent<rp::SpriteRenderer>();
    mask->fingerDot = Sprite("finger", {0.2f, 0.2f})->GetComponent<rp::SpriteRenderer>();
    mask->cam = cam;
  }
  rp::Node* Sprite(const char* name, glm::vec2 size) {
    rp::Node* n = scene.CreateNode(name);
    n->AddComponent<rp::SpriteRenderer>()->size = size;
    return n;
  }
  static glm::vec2 Screen(glm::vec2 world) { return (world / 4.0f + 1.0f) * 256.0f; }
  void Touch(glm::vec2 world) {
    input.Press(0, Screen(world));
    scene.Step(1.0f / 60);
  }
  void Move(glm::vec2 world) {
    input.MoveTo(0, Screen(world));
    scene.Step(1.0f / 60);
  }
  glm::vec2 BackPos() const { return glm::vec2(back->position()); }
};

TEST_F(MaskFollowTest, BeforeAnyTouchTheBackSheetFollowsThePointerFromTheTopEdge) {
  input.HoverTo(Screen({1, 1}));
  scene.Step(1.0f / 60);
  EXPECT_EQ(mask->foldPos, FoldPos::Top);
  EXPECT_EQ(mask->touchPos, glm::vec2(0, 0));
  EXPECT_NEAR(glm::distance(BackPos(), glm::vec2(1, 3)), 0, 1e-4);
}

TEST_F(MaskFollowTest, TheNearestRestPositionWinsAndTiesGoTopThenBottomThenLeft) {
  struct Case {
    glm::vec2 touch;
    FoldPos fold;
  };
  // Rest positions: top (0, 2), bottom (0, -2), left (-2, 0), right (2, 0).
  for (Case c : {Case{{0, 0}, FoldPos::Top}, Case{{-1, 1}, FoldPos::Top}, Case{{1, 1}, FoldPos::Top},
                 Case{{-1, -1}, FoldPos::Bottom}, Case{{1, -1}, FoldPos::Bottom}, Case{{-3, 0.2f}, FoldPos::Left},
                 Case{{3, -0.2f}, FoldPos::Right}, Case{{0.2f, -3}, FoldPos::Bottom}}) {
    Touch(c.touch);
    EXPECT_EQ(mask->foldPos, c.fold) << c.touch.x << "," << c.touch.y;
    // A touch that has not moved leaves the back sheet on the chosen rest position.
    EXPECT_NEAR(glm::distance(BackPos(), mask->GetOrigin(c.fold)), 0, 1e-4);
    input.Release(0);
    scene.Step(1.0f / 60);
  }
}

TEST_F(MaskFollowTest, TheBackSheetTravelsWithTheFingerAndTheTouchIsLogged) {
  rp::CaptureSink log;
  Touch({-2.5f, 0.5f});
  EXPECT_TRUE(log.Contains("touch pos: (-2.5, 0.5)"));
  Move({-1.5f, 1.5f});
  EXPECT_NEAR(glm::distance(BackPos(), glm::vec2(-2, 0) + glm::vec2(1, 1)), 0, 1e-4);
  // The touch point and the fold stay until the next touch begins.
  input.Release(0);
  scene.Step(1.0f / 60);
  EXPECT_EQ(mask->foldPos, FoldPos::Left);
}

TEST_F(MaskFollowTest, MovingTheFrontSheetMovesTheRestPositionsButTurningItDoesNot) {
  front->SetPosition({1, 1, 0});
  scene.Step(1.0f / 60);
  EXPECT_NEAR(glm::distance(mask->topBacksideOrigin, glm::vec2(1, 3)), 0, 1e-4);
  front->SetLocalEulerAngles({0, 0, 30});
  scene.Step(1.0f / 60);
  EXPECT_NEAR(glm::distance(mask->rightBacksideOrigin, glm::vec2(3, 1)), 0, 1e-4);
}

TEST_F(MaskFollowTest, TheMaskTurnsWithTheFoldDirection) {
  // The front sheet's upper-right corner is (1, 1); the back sheet's lower-left corner is its
  // position less (1, 1). With the top edge chosen, moving the finger by (-2, 0) puts that corner
  // at (-3, 1): the fold points along +x.
  Touch({0, 1.5f});
  Move({-2, 1.5f});
  EXPECT_NEAR(std::fmod(mask->node()->localEulerAngles().z + 360, 360), 0, 1e-3);
  // Moving by (2, -4) instead puts it at (1, -3): the fold points along +y, the angle is -90.
  Move({2, -2.5f});
  EXPECT_NEAR(mask->node()->localEulerAngles().z, 270, 1e-3);
}

}  // namespace
}  // namespace game
