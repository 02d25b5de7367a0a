#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/screen.h"

namespace rp {
namespace {

class CameraTest : public ::testing::TestWithParam<bool> {
 protected:
  Scene scene;
  Camera* cam = nullptr;
  void SetUp() override {
    scene.Service<Screen>().SetSize({540, 960});
    Node* n = scene.CreateNode("Main Camera");
    n->SetLocalPosition({1, 2, -10});
    cam = n->AddComponent<Camera>();
    cam->orthographic = GetParam();
  }
};

TEST_P(CameraTest, ScreenAndWorldConversionsRoundTrip) {
  for (glm::vec3 w : {glm::vec3(1, 2, 0), glm::vec3(-2, 3.5f, 4), glm::vec3(3, -4, 20)}) {
    glm::vec3 s = cam->WorldToScreenPoint(w);
    EXPECT_NEAR(s.z, w.z + 10, 1e-4);
    EXPECT_NEAR(glm::distance(cam->ScreenToWorldPoint(s), w), 0, 1e-3);
  }
  // The camera looks along +z, so its own axis lands in the middle of the screen.
  glm::vec3 mid = cam->WorldToScreenPoint({1, 2, 5});
  EXPECT_NEAR(mid.x, 270, 1e-3);
  EXPECT_NEAR(mid.y, 480, 1e-3);
  // Screen y grows upwards and x to the right, as in a left-handed world seen from -z.
  glm::vec3 upRight = cam->WorldToScreenPoint({2, 3, 5});
  EXPECT_GT(upRight.x, 270);
  EXPECT_GT(upRight.y, 480);
}

TEST_P(CameraTest, ARayThroughAProjectedPointPassesThroughIt) {
  glm::vec3 target{-1.5f, 0.5f, 0};
  glm::vec3 s = cam->WorldToScreenPoint(target);
  Ray r = cam->ScreenPointToRay({s.x, s.y});
  float t = (target.z - r.origin.z) / r.direction.z;
  EXPECT_NEAR(glm::distance(r.GetPoint(t), target), 0, 1e-3);
  EXPECT_NEAR(glm::length(r.direction), 1, 1e-5);
  EXPECT_NEAR(r.origin.z, -10 + cam->nearClip, 1e-4);
}

TEST_P(CameraTest, FollowsTheScreenThePlatformReportsAsItChanges) {
  // A window turned to landscape: the middle of the screen moves with it, the view widens.
  scene.Service<Screen>().SetSize({1920, 1080});
  EXPECT_EQ(cam->pixelSize(), glm::vec2(1920, 1080));
  EXPECT_NEAR(cam->aspect(), 1920.0f / 1080, 1e-5);
  glm::vec3 mid = cam->WorldToScreenPoint({1, 2, 5});
  EXPECT_NEAR(mid.x, 960, 1e-3);
  EXPECT_NEAR(mid.y, 540, 1e-3);
  glm::vec2 half = cam->FrustumHalfSizeAt(15);
  EXPECT_NEAR(half.x / half.y, 1920.0f / 1080, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Projections, CameraTest, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "orthographic" : "perspective"; });

}  // namespace
}  // namespace rp
