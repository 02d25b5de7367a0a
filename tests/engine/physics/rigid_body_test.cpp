/*
 * Checks how RigidBody shares control of a node with game code: the simulation moves dynamic
 * bodies, code moves kinematic ones, and a change of hands must not leave jumps or stray speed.
 * The tests build small scenes of floors, posts and rings, run them for a stretch of game time and
 * compare positions with rest heights or free-fall values. They also cover catching up in fixed
 * steps, replacing bad settings and waking sleeping bodies. Rings are 0.3 thick, so a stack rests
 * at 0.15, 0.45, 0.75 and so on.
 */
#include "engine/physics/rigid_body.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "support/ring_board.h"

namespace rp {
namespace {

using testing::MakeFloor;
using testing::MakePost;
using testing::MakeRing;

// As long as one fixed physics step, so a frame of this length advances the simulation by one
// step.
constexpr float kStep = 0.02f;

void RunFor(Scene& s, float seconds, float frame = kStep) {
  // Adding 0.5 rounds to the nearest count; plain truncation could lose a frame when the quotient
  // lands just below a whole number. 2.5 s at 1/60 gives 150.
  int frames = static_cast<int>(seconds / frame + 0.5f);
  for (int i = 0; i < frames; ++i) s.Step(frame);
}

TEST(RigidBodyStacking, ARingDroppedOverAPostSlidesDownAndRestsOnTheFloor) {
  Scene s;
  MakeFloor(s);
  MakePost(s, {2, 0, 1});
  // Dropped from high up the post, slightly off its axis, as a ring arrives after being carried over it.
  Node* ring = MakeRing(s, {2.004f, 5.5f, 1});
  RunFor(s, 2.5f, 1.0f / 60);
  glm::vec3 p = ring->position();
  EXPECT_NEAR(p.y, 0.15f, 0.01f);
  // The ring starts 0.004 off the post's axis and must keep exactly that: contacts may not push it
  // sideways or tilt it.
  EXPECT_FLOAT_EQ(p.x, 2.004f);
  EXPECT_FLOAT_EQ(p.z, 1);
  EXPECT_NEAR(glm::angle(ring->rotation()), 0, 1e-5);
}

TEST(RigidBodyStacking, FourRingsOnAPostSettleAtTheirHeightsAndStayStill) {
  Scene s;
  MakeFloor(s);
  MakePost(s, {0, 0, 0});
  std::vector<Node*> rings;
  // The rings start at heights 1.0, 2.2, 3.4 and 4.6, apart from each other, and land one after
  // another.
  for (int i = 0; i < 4; ++i) rings.push_back(MakeRing(s, {0, 1.0f + 1.2f * static_cast<float>(i), 0}));
  RunFor(s, 2.0f);
  std::vector<glm::vec3> before;
  for (Node* r : rings) before.push_back(r->position());
  RunFor(s, 1.0f);
  for (size_t i = 0; i < rings.size(); ++i) {
    SCOPED_TRACE(i);
    // Half a ring plus one full ring for each below: 0.15, 0.45, 0.75, 1.05.
    EXPECT_NEAR(rings[i]->position().y, 0.15f + 0.3f * static_cast<float>(i), 0.01f);
    EXPECT_LT(glm::distance(rings[i]->position(), before[i]), 0.001f) << "moved in the third second";
  }
}

TEST(RigidBodyKinematic, ReleasedAfterBeingMovedByCodeItStartsAtRest) {
  Scene s;
  Node* n = s.CreateNode("body");
  n->AddComponent<BoxCollider>(glm::vec3(1));
  auto* rb = n->AddComponent<RigidBody>();
  rb->SetKinematic(true);
  // Code sweeps it upwards fast; Bullet sees a kinematic body moving at 30 units per second.
  for (int i = 1; i <= 5; ++i) {
    n->SetPosition({0, 0.6f * static_cast<float>(i), 0});
    s.Step(kStep);
  }
  EXPECT_FLOAT_EQ(n->position().y, 3.0f) << "a kinematic body stays where code puts it";
  rb->SetKinematic(false);
  // The speed of the sweep must not survive the release, or the body would shoot upwards.
  EXPECT_EQ(rb->velocity(), glm::vec3(0));
  s.Step(kStep);
  // One step of free fall from rest, nothing more.
  EXPECT_NEAR(rb->velocity().y, -9.81f * kStep, 1e-3);
  EXPECT_LT(n->position().y, 3.0f);
  // One step from rest drops it by 9.81 * 0.02 * 0.02, about 0.004.
  EXPECT_GT(n->position().y, 3.0f - 0.01f);
}

TEST(RigidBodyKinematic, AKinematicBodyPushesADynamicOne) {
  Scene s;
  // Without gravity no floor is needed, and only the pusher can move the ball.
  s.Service<PhysicsWorld>().SetGravity({0, 0, 0});
  Node* pusher = s.CreateNode("pusher");
  pusher->AddComponent<BoxCollider>(glm::vec3(1));
  pusher->AddComponent<RigidBody>()->SetKinematic(true);
  Node* ball = s.CreateNode("ball");
  ball->SetLocalPosition({1.2f, 0, 0});
  ball->AddComponent<CapsuleCollider>(0.25f, 0.5f);
  ball->AddComponent<RigidBody>();
  for (int i = 1; i <= 20; ++i) {
    pusher->SetPosition({0.05f * static_cast<float>(i), 0, 0});
    s.Step(kStep);
  }
  // The pusher ends at x = 1 with its face at 1.5. The ball started at 1.2, so passing 1.5 means
  // it was driven along.
  EXPECT_GT(ball->position().x, 1.5f);
}

TEST(RigidBodySync, ANodeMovedByCodeCarriesItsBodyAlong) {
  Scene s;
  MakeFloor(s);
  Node* n = s.CreateNode("box");
  n->SetLocalPosition({0, 0.5f, 0});
  n->AddComponent<BoxCollider>(glm::vec3(1));
  n->AddComponent<RigidBody>();
  RunFor(s, 1.0f);
  EXPECT_NEAR(n->position().y, 0.5f, 0.01f);
  // Lifted by code, it falls from the new place instead of snapping back.
  n->SetPosition({3, 2, 0});
  s.Step(kStep);
  EXPECT_NEAR(n->position().x, 3, 1e-4);
  // A single step of falling costs about 0.004, within the tolerance.
  EXPECT_NEAR(n->position().y, 2, 0.01f);
  RunFor(s, 1.5f);
  EXPECT_NEAR(n->position().y, 0.5f, 0.01f);
  EXPECT_NEAR(n->position().x, 3, 0.01f);
}

TEST(RigidBodySync, SettingsTable) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the setups capture nothing; they reach the world
    // through the body.
    void (*setup)(RigidBody&);
    glm::vec3 expectedMove;  // after 0.5 s, launched with velocity (1, 2, 0) under gravity
  };
  const Case cases[] = {
      {"free", [](RigidBody&) {}, {0.5f, 1.0f - 0.5f * 9.81f * 0.25f, 0}},
      {"no gravity", [](RigidBody& b) { b.SetUseGravity(false); }, {0.5f, 1.0f, 0}},
      {"world gravity upwards",
       [](RigidBody& b) { b.scene().Service<PhysicsWorld>().SetGravity({0, 9.81f, 0}); },
       {0.5f, 1.0f + 0.5f * 9.81f * 0.25f, 0}},
      {"x locked", [](RigidBody& b) { b.SetFreezePosition(true, false, false); }, {0, 1.0f - 0.5f * 9.81f * 0.25f, 0}},
      {"y locked", [](RigidBody& b) { b.SetFreezePosition(false, true, false); }, {0.5f, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scene for each case keeps one setup, such as the reversed gravity, from leaking into
    // the next.
    Scene s;
    Node* n = s.CreateNode("b");
    n->AddComponent<BoxCollider>(glm::vec3(0.2f));
    auto* rb = n->AddComponent<RigidBody>();
    rb->SetAngularDrag(0);
    // The setup comes before the launch, so locks and gravity apply from the first step.
    c.setup(*rb);
    rb->SetVelocity({1, 2, 0});
    RunFor(s, 0.5f);
    // Semi-implicit Euler lands a little below the exact parabola.
    EXPECT_NEAR(n->position().x, c.expectedMove.x, 0.02f);
    // The gap from the exact parabola is g * dt * t / 2 = 9.81 * 0.02 * 0.5 / 2, about 0.049,
    // hence 0.06.
    EXPECT_NEAR(n->position().y, c.expectedMove.y, 0.06f);
  }
}

TEST(RigidBodySync, FixedStepsCatchUpWithGameTime) {
  Scene s;
  auto& w = s.Service<PhysicsWorld>();
  s.Step(1.0f / 60);
  EXPECT_DOUBLE_EQ(w.simulatedTime(), 0.0) << "less than one fixed step has passed";
  s.Step(1.0f / 60);
  // Two frames make 0.033 s, enough for one step of 0.02; the remainder is carried over.
  EXPECT_NEAR(w.simulatedTime(), 0.02, 1e-9);
  for (int i = 0; i < 58; ++i) s.Step(1.0f / 60);
  // 60 frames are one second, which is 50 fixed steps.
  EXPECT_NEAR(w.simulatedTime(), 1.0, 1e-6);
  // After a stall the simulation is caught up again (steps beyond the cap are dropped).
  s.Step(10.0f);
  EXPECT_NEAR(w.simulatedTime(), s.time().time, 1e-6);
}

// The lift and drop of one ring: kinematic with its colliders off while code flies it, then
// handed back to the simulation, which drops it onto the stack.
TEST(RigidBodyKinematic, ALiftedRingIsOutOfTheWayAndFallsBackWhenReleased) {
  Scene s;
  auto& w = s.Service<PhysicsWorld>();
  MakeFloor(s);
  MakePost(s, {0, 0, 0});
  // Both rings start at their rest heights, so half a second is only for settling.
  Node* bottom = MakeRing(s, {0, 0.15f, 0}, {}, 10);
  Node* top = MakeRing(s, {0, 0.45f, 0}, {}, 10);
  RunFor(s, 0.5f);
  auto* body = top->GetComponent<RigidBody>();
  // The colliders sit on the ring's child nodes, so they have to be gathered from the whole
  // subtree.
  auto setColliders = [&](bool on) {
    for (Collider* c : top->GetComponentsInChildren<Collider>()) c->SetEnabled(on);
  };
  body->SetKinematic(true);
  setColliders(false);
  for (int i = 1; i <= 10; ++i) {
    // After ten steps the ring is at (3, 5.45, -1), the spot the ray below is aimed at.
    top->SetPosition({0.3f * static_cast<float>(i), 0.45f + 0.5f * static_cast<float>(i), -1});
    s.Step(kStep);
    ASSERT_NEAR(top->position().x, 0.3f * static_cast<float>(i), 1e-5) << "code moves a kinematic body";
  }
  EXPECT_NEAR(bottom->position().y, 0.15f, 0.01f);
  // A ray where the lifted ring now is passes through it.
  auto hit = w.Raycast({3, 5.45f, -5}, {0, 0, 1}, 100, 1u << 10);
  // Hitting nothing or some other body is fine; only the lifted ring is ruled out.
  EXPECT_TRUE(!hit || hit->rigidbody != body);
  // Back over the post, released near its top: it falls onto the ring below.
  top->SetPosition({0.003f, 5.3f, 0});
  setColliders(true);
  // Colliders and body are both switched back before the next step, so the simulation never runs
  // the ring as a dynamic body without its walls.
  body->SetKinematic(false);
  EXPECT_EQ(w.Raycast({0, 5.3f, -5}, {0, 0, 1}, 100, 1u << 10)->rigidbody, body) << "hit again at once";
  RunFor(s, 2.0f);
  EXPECT_NEAR(top->position().y, 0.45f, 0.01f);
  // The small offset from the post's axis must survive the fall.
  EXPECT_NEAR(top->position().x, 0.003f, 1e-5);
}

TEST(RigidBodyKinematic, AnInactiveBodyStandsStillAndResumesWhereItWas) {
  Scene s;
  auto& w = s.Service<PhysicsWorld>();
  Node* n = s.CreateNode("b");
  n->SetLocalPosition({0, 5, 0});
  n->AddComponent<BoxCollider>(glm::vec3(1));
  n->AddComponent<RigidBody>();
  RunFor(s, 0.2f);
  float y = n->position().y;
  n->SetActive(false);
  // The ray is aimed at the height where the body stopped, so it would hit if the body were still
  // in the world.
  EXPECT_FALSE(w.Raycast({0, y, -5}, {0, 0, 1}));
  RunFor(s, 0.5f);
  EXPECT_FLOAT_EQ(n->position().y, y);
  n->SetActive(true);
  EXPECT_TRUE(w.Raycast({0, y, -5}, {0, 0, 1}));
  RunFor(s, 0.2f);
  EXPECT_LT(n->position().y, y);
}

TEST(RigidBodySync, BadSceneValuesAreLoggedAndReplaced) {
  // Must exist before the bad values are set, since the messages are looked up in it afterwards.
  CaptureSink log;
  Scene s;
  Node* n = s.CreateNode("b");
  n->AddComponent<BoxCollider>(glm::vec3(1));
  RigidBodyDef d = DefaultRigidBodyDef();
  d.mass = 0;
  auto* rb = n->AddComponent<RigidBody>(d);
  EXPECT_TRUE(log.Contains("RigidBody on \"b\": mass 0.000000 is not above zero; using 1"));
  EXPECT_EQ(rb->mass(), 1);
  auto* cap = n->AddComponent<CapsuleCollider>(0.5f, 2.0f, 7);
  // The message about the direction is looked for only after a step has run.
  RunFor(s, 0.02f);
  EXPECT_TRUE(log.Contains("CapsuleCollider on \"b\": direction 7 is not 0, 1 or 2; using 1 (y)"));
  // The replaced direction leaves the collider usable: it still belongs to the body.
  EXPECT_EQ(cap->attachedRigidbody(), rb);
}

TEST(RigidBodySync, SleepersFallWhenWhatHoldsThemGoes) {
  struct Case {
    const char* name;
    void (*remove)(Node* support);
  };
  const Case cases[] = {
      {"collider disabled", [](Node* n) { n->GetComponent<Collider>()->SetEnabled(false); }},
      {"node deactivated", [](Node* n) { n->SetActive(false); }},
      {"node destroyed", [](Node* n) { n->scene().Destroy(n); }},
      {"moved away", [](Node* n) { n->SetPosition({20, 0, 0}); }},
  };
  // The flag adds a kinematic body to the support, so every way of removal is tried on a static
  // collider and on a body.
  for (bool dynamicSupport : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (dynamicSupport ? ", kinematic support" : ", static support"));
      Scene s;
      Node* support = s.CreateNode("support");
      support->AddComponent<BoxCollider>(glm::vec3(4, 1, 4));
      if (dynamicSupport) support->AddComponent<RigidBody>()->SetKinematic(true);
      Node* box = s.CreateNode("box");
      // The support's top is at 0.5, so a unit box rests with its centre at 1.
      box->SetLocalPosition({0, 1, 0});
      box->AddComponent<BoxCollider>(glm::vec3(1));
      auto* rb = box->AddComponent<RigidBody>();
      RunFor(s, 3.0f);
      // If the box were still awake it would fall anyway, and the test would not show that losing
      // the support wakes it.
      ASSERT_TRUE(rb->IsSleeping()) << "settled and asleep before its support goes";
      c.remove(support);
      RunFor(s, 0.5f);
      // Half a second of free fall is about 1.2, far more than the 0.5 needed.
      EXPECT_LT(box->position().y, 0.5f);
    }
}

}  // namespace
}  // namespace rp
