/*
 * Checks a triangle wave, a scale pulse that follows it, a spin, a held-pointer flag and a drag
 * handle. The wave is tested as a plain function on values. The others are components on a node,
 * driven by fixed time steps or simulated pointer input and then read back, so expected scales,
 * angles and distances can be worked out by hand.
 */
#include "game/components/movable.h"
#include "game/components/ping_pong.h"
#include "game/components/pressed.h"
#include "game/components/pulsar.h"
#include "game/components/rotato.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/event_trigger.h"
#include "game/motion/motion.h"
#include "tests/support/ui_scene.h"

namespace game {
namespace {

TEST(PingPong, RisesToMaxAndFallsBackWithAFlooredRemainder) {
  EXPECT_FLOAT_EQ(PingPong(0, 0.5f, 0.1f), 0);
  EXPECT_NEAR(PingPong(0.2f, 0.5f, 0.1f), 0.1f, 1e-6);  // x = 0.1, the peak
  EXPECT_NEAR(PingPong(0.4f, 0.5f, 0.1f), 0, 1e-6);     // one full period
  // Here x = -0.05. Floored into the 0.2-long cycle it becomes 0.15, on the falling side: 0.2 -
  // 0.15 = 0.05.
  EXPECT_NEAR(PingPong(-0.1f, 0.5f, 0.1f), 0.05f, 1e-6);
}

TEST(Pulsar, FrozenAtSpeedZeroThenPulsesAtTheClocksPhase) {
  rp::Scene s;
  rp::Node* n = s.CreateNode("b");
  n->SetLocalScale({2, 2, 2});
  auto* p = n->AddComponent<Pulsar>();
  p->speed = 0;
  p->min = 1;
  p->max = 0.1f;
  for (int i = 0; i < 10; ++i) s.Step(0.05f);
  EXPECT_EQ(n->localScale(), glm::vec3(2, 2, 2));
  p->speed = 0.5f;
  float lo = 10, hi = 0;
  // Forty steps of 0.01 s make 0.4 s, one whole period, so both extremes are met. Dividing by 2
  // takes out the node's own scale.
  for (int i = 0; i < 40; ++i) {
    s.Step(0.01f);
    lo = std::min(lo, n->localScale().x / 2);
    hi = std::max(hi, n->localScale().x / 2);
    // The pulse picks up the clock's phase at once, not from zero.
    if (i == 0) {
      // The ten frozen steps already ran the clock to 0.5 s, and this step makes it 0.51.
      EXPECT_NEAR(n->localScale().x / 2, 1 + Tools::Juice(PingPong(0.51f, 0.5f, 0.1f), Motion::SMOOTH), 1e-5);
    }
  }
  EXPECT_GE(lo, 1.0f - 1e-6f);
  EXPECT_NEAR(hi, 1.028f, 1e-3);
}

TEST(Rotato, SpinsOnlyWhileOnAndStaysWhereItStopped) {
  rp::Scene s;
  rp::Node* n = s.CreateNode("r");
  auto* r = n->AddComponent<Rotato>();
  r->on = true;
  s.Step(0.5f);  // 60 degrees a second
  EXPECT_NEAR(n->localEulerAngles().y, 30, 1e-3);
  r->on = false;
  s.Step(0.5f);
  EXPECT_NEAR(n->localEulerAngles().y, 30, 1e-3);
}

TEST(Pressed, HeldFromAPointerDownToTheNextPointerUp) {
  rp::CaptureSink log;
  rp::testing::UiScene ui;
  rp::Node* n = ui.AddImage("held", nullptr, {0, 0}, {300, 300});
  n->AddComponent<rp::EventTrigger>();
  auto* pressed = n->AddComponent<Pressed>();
  ui.Frame();
  glm::vec2 at = ui.ScreenOf(n);
  ui.Press(at);
  EXPECT_TRUE(pressed->Is());
  ui.input.Release(0);
  ui.Frame();
  EXPECT_FALSE(pressed->Is());
  EXPECT_EQ(log.Count("press"), 1);
  EXPECT_EQ(log.Count("up"), 1);
}

TEST(Movable, KeepsTheGrabPointUnderTheFinger) {
  rp::testing::UiScene ui;
  rp::Node* panel = ui.AddImage("panel", nullptr, {0, 0}, {400, 400});
  rp::Node* handle = ui.AddImage("handle", panel, {100, 100}, {150, 150});
  handle->AddComponent<Movable>();
  ui.Frame();
  // Snapping the handle's centre to the finger would move it by (140, 65) instead of (120, 80).
  glm::vec2 grab = ui.ScreenOf(handle) + glm::vec2(20, -15);  // off the handle's centre
  glm::vec3 offset = panel->position() - ui.canvasNode->TransformPoint({0, 0, 0});
  ui.Press(grab);
  ui.MoveTo(grab + glm::vec2(60, 40));
  ui.MoveTo(grab + glm::vec2(120, 80));
  // The parent moved (moveParent defaults to true) by exactly the finger's travel on screen.
  glm::vec3 s = ui.camera->WorldToScreenPoint(panel->position());
  // Canvas origin plus the saved offset gives the panel's starting place.
  glm::vec3 s0 = ui.camera->WorldToScreenPoint(ui.canvasNode->TransformPoint({0, 0, 0}) + offset);
  EXPECT_NEAR(s.x - s0.x, 120, 0.5);
  EXPECT_NEAR(s.y - s0.y, 80, 0.5);
}

}  // namespace
}  // namespace game
