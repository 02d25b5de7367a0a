#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/components/rotato.h"
#include "game/core/board_camera.h"
#include "game/motion/node_extension.h"
#include "game/moves/move_controller.h"
#include "tests/support/drag_boards.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

namespace NE = NodeExtension;
using testing::GameHarness;
using testing::HarnessOptions;

// Four posts of capacity 4: A full (blue on top), B full, C empty, D with three hoops.
rp::nrbf::Level Board(int) {
  rp::nrbf::Level l;
  l.vialContents = {{3, 0, 3, 0}, {0, 3, 0, 3}, {-1, -1, -1, -1}, {-1, 0, 0, 0}};
  l.vialPositions = {{-2.475f, 0}, {-0.825f, 0}, {0.825f, 0}, {2.475f, 0}};
  return l;
}
enum { A, B, C, D };

class MoveTest : public ::testing::Test {
 protected:
  rp::testing::TempDir assets;
  std::unique_ptr<GameHarness> h;
  void SetUp() override {
    testing::WriteLevelPack(assets.Path(), 2, Board);
    HarnessOptions o;
    o.assetsDir = assets.Path();
    o.level = 2;  // no tutorial
    h.reset();  // one game at a time: a harness's teardown resets the game's static state
    h = std::make_unique<GameHarness>(o);
    ASSERT_TRUE(h->ok());
    ASSERT_TRUE(h->driver().WaitSettled());
  }
  BoardDriver& d() { return h->driver(); }
  Game& g() { return h->game(); }
  PostRef P(int i) { return Post::pool.at(static_cast<size_t>(i)); }
  size_t Resting(int i) { return P(i)->hoops.size(); }
  void Lift(int i) {
    d().TapPost(i);
    h->Frames(8);
  }
  // The world point of a post's base, where a finger on the board plane over the post would be.
  glm::vec3 Over(int i) { return d().PostTapPoint(i); }
};

TEST_F(MoveTest, ATapLiftsTheTopHoopAboveItsPostAndSpinsIt) {
  HoopRef top = P(A)->hoops.back();
  glm::vec3 before = top->go->position();
  float postTop = NE::Top(P(A)->go.get()).y;
  Lift(A);
  EXPECT_EQ(g().Moves().activePost(), P(A));
  ASSERT_EQ(g().Moves().activeHoops().size(), 1u);
  EXPECT_EQ(g().Moves().activeHoops().front(), top);
  EXPECT_EQ(Resting(A), 3u);
  // Straight up, clear of the post's top, and a little towards the camera.
  glm::vec3 at = top->go->position();
  EXPECT_NEAR(at.x, before.x, 1e-4);
  EXPECT_NEAR(at.z, before.z - kLiftForward, 1e-4);
  EXPECT_NEAR(NE::Bottom(top->go.get()).y, postTop + kLiftGap, 1e-3);
  EXPECT_NEAR(glm::distance(top->startingPostPosition, before), 0, 1e-3);
  EXPECT_TRUE(top->go->GetComponent<rp::RigidBody>()->isKinematic());
  EXPECT_TRUE(top->go->GetComponent<Rotato>()->on);
  for (auto* c : top->go->GetComponentsInChildren<rp::Collider>()) EXPECT_FALSE(c->enabled());
  EXPECT_EQ(top->go->parent(), nullptr);
}

TEST_F(MoveTest, TheLegalMoveTable) {
  struct Case {
    const char* what;
    int target;      // post tapped after lifting from A, or -1 for a tap on nothing
    int landsOn;     // post the hoop ends on, or -1 when it stays lifted
  };
  for (const Case& c : {Case{"same post", A, A}, Case{"post with room", C, C}, Case{"full post", B, A},
                        Case{"other colour on top, with room", D, D}, Case{"nothing", -1, -1}}) {
    SetUp();
    HoopRef top = P(A)->hoops.back();
    Lift(A);
    if (c.target >= 0)
      d().TapPost(c.target);
    else
      d().TapWorld({0, 5.5f, 0});
    ASSERT_TRUE(c.landsOn < 0 || d().WaitSettled()) << c.what;
    if (c.landsOn < 0) {
      h->Frames(30);
      EXPECT_EQ(g().Moves().activeHoops().size(), 1u) << c.what;
      EXPECT_EQ(g().Moves().activePost(), P(A)) << c.what;
      continue;
    }
    EXPECT_EQ(P(c.landsOn)->hoops.back(), top) << c.what;
    EXPECT_TRUE(P(c.landsOn)->projectedHoops.empty()) << c.what;
    EXPECT_FALSE(top->transfering) << c.what;
    EXPECT_EQ(g().Moves().receivingPost(), nullptr) << c.what;
    EXPECT_EQ(g().Moves().activePost(), nullptr) << c.what;
    EXPECT_NEAR(top->go->position().x, P(c.landsOn)->go->position().x, 0.05f) << c.what;
    EXPECT_FALSE(top->go->GetComponent<rp::RigidBody>()->isKinematic()) << c.what;
  }
}

// The tap waits for the landing and lifts then (the table of quick taps below has the rest).
TEST_F(MoveTest, NoLiftFromAPostWithAHoopFlyingToIt) {
  Lift(A);
  ASSERT_EQ(g().Moves().activeHoops().size(), 1u);
  HoopRef flying = g().Moves().activeHoops().front();
  d().TapPost(C);  // 0.3 s flight to C begins
  ASSERT_EQ(P(C)->projectedHoops.size(), 1u);
  d().TapPost(C);
  EXPECT_TRUE(g().Moves().activeHoops().empty());
  EXPECT_EQ(g().Moves().activePost(), nullptr);
  EXPECT_EQ(g().Moves().heldTap(), P(C));
  h->Seconds(0.5f);
  EXPECT_EQ(Resting(C), 0u);
  ASSERT_EQ(g().Moves().activeHoops().size(), 1u);
  EXPECT_EQ(g().Moves().activeHoops().front(), flying);
  EXPECT_EQ(g().Moves().activePost(), P(C));
}

TEST_F(MoveTest, APostWithOneFreePlaceAndAHoopFlyingToItCountsAsFull) {
  Lift(B);
  d().TapPost(D);  // D: three resting, one on its way
  ASSERT_TRUE(P(D)->Full());
  h->Frames(2);
  // Lift from A while that flight runs and tap D: the hoop goes back to A.
  HoopRef top = P(A)->hoops.back();
  d().TapPost(A);
  h->Frames(8);
  d().TapPost(D);
  ASSERT_TRUE(d().WaitSettled());
  EXPECT_EQ(P(A)->hoops.back(), top);
  EXPECT_EQ(Resting(D), 4u);
}

TEST_F(MoveTest, OnlyTheFirstFingerCounts) {
  // The first finger lands on empty board, the second on post A: nothing is lifted.
  h->rt().input().Press(0, d().ScreenOf({0, 5.5f, 0}));
  h->rt().input().Press(1, d().ScreenOf(d().PostTapPoint(A)));
  h->Frames(2);
  EXPECT_TRUE(g().Moves().activeHoops().empty());
}

// A drag is a press on a post that lifts its hoop, then moves without lifting the finger.
TEST_F(MoveTest, DraggingAndReleasingOverAPostDropsThere) {
  HoopRef top = P(A)->hoops.back();
  d().Press(Over(A));
  h->Frames(8);
  for (float t = 0.1f; t <= 1.0f; t += 0.1f) d().DragTo(glm::mix(Over(A), Over(C), t));
  h->Frames(20);  // the hoop closes half the gap each frame
  EXPECT_TRUE(top->hasMoved);
  // It follows the finger with the offset it had when the drag began, so it trails a little.
  EXPECT_GT(top->go->position().x, P(B)->go->position().x);
  d().Release();
  ASSERT_TRUE(d().WaitSettled());
  EXPECT_EQ(P(C)->hoops.back(), top);
}

TEST_F(MoveTest, ReleasingOverAFullPostOrNothingSendsTheHoopHome) {
  for (glm::vec3 where : {glm::vec3(0), glm::vec3(0, 5.5f, 0)}) {
    SetUp();
    if (where == glm::vec3(0)) where = Over(B);
    HoopRef top = P(A)->hoops.back();
    d().Press(Over(A));
    h->Frames(8);
    for (float t = 0.1f; t <= 1.0f; t += 0.1f) d().DragTo(glm::mix(Over(A), where, t));
    h->Frames(20);
    d().Release();
    ASSERT_TRUE(d().WaitSettled());
    EXPECT_EQ(P(A)->hoops.back(), top);
    EXPECT_EQ(Resting(A), 4u);
  }
}

TEST_F(MoveTest, AShortDragLeavesTheHoopLiftedAndKeepsItsStartPoint) {
  HoopRef top = P(A)->hoops.back();
  glm::vec3 start = Over(A);
  d().Press(start);
  h->Frames(8);
  d().DragTo(start + glm::vec3(0.2f, 0, 0));
  d().Release();
  h->Frames(10);
  EXPECT_FALSE(top->hasMoved);
  EXPECT_EQ(g().Moves().activeHoops().size(), 1u);
  glm::vec3 recorded = top->startingPointPosition;
  EXPECT_NE(recorded, glm::vec3(0));
  // The next drag of the same lift measures from that recorded point (on the board's backing
  // plane). It starts beside the post, since a press on a post would drop the hoop there.
  d().Press(start + glm::vec3(0.34f, 0, 0));
  d().DragTo(start + glm::vec3(0.35f, 0, 0));
  ASSERT_EQ(g().Moves().activeHoops().size(), 1u);  // the press missed the post, so the hoop is still up
  EXPECT_EQ(top->startingPointPosition, recorded);
  EXPECT_FALSE(top->hasMoved);  // under 0.4 from the recorded start on the backing plane
  d().DragTo(start + glm::vec3(0.6f, 0, 0));
  EXPECT_TRUE(top->hasMoved);
}

TEST_F(MoveTest, WithTheSettingsPageOpenTouchesAreIgnored) {
  ASSERT_TRUE(d().PressButton("burger"));
  h->Frames(2);
  Lift(A);
  EXPECT_TRUE(g().Moves().activeHoops().empty());
}

// Taps as fast as a player makes them, on the pack's level 2 (posts 0 to 4, post 4 full, post 0
// empty): a tap on a post that a hoop is still flying to waits for the landing and is then
// carried out, unless something in between drops it.
TEST(QuickTaps, ATapOnAPostWithAFlightToItWaitsForTheLandingUnlessDropped) {
  struct Tap {
    int post;
    int after;  // frames since the previous tap began (a tap itself takes two)
  };
  struct Case {
    const char* what;
    std::vector<Tap> taps;
    const char* button;           // pressed right after the last tap, or nothing
    std::vector<size_t> resting;  // hoops resting on posts 0..4 once all has landed
    bool lifted;                  // a hoop is left lifted
  };
  const Case cases[] = {
      {"two moves tapped 0.15 s apart", {{4, 0}, {0, 9}, {0, 9}, {2, 9}}, nullptr, {0, 2, 3, 4, 3}, false},
      {"the held tap alone", {{4, 0}, {0, 9}, {0, 9}}, nullptr, {0, 2, 2, 4, 3}, true},
      {"tapping on the held post again", {{4, 0}, {0, 9}, {0, 4}, {0, 4}}, nullptr, {0, 2, 2, 4, 3}, true},
      {"a new tap long before the landing replaces it", {{4, 0}, {0, 9}, {0, 3}, {3, 3}}, nullptr, {1, 2, 2, 3, 3}, true},
      {"a tap on nothing drops it", {{4, 0}, {0, 9}, {0, 3}, {-1, 3}}, nullptr, {1, 2, 2, 4, 3}, false},
      {"reset drops it", {{3, 0}, {2, 9}, {2, 9}}, "reset", {0, 2, 2, 4, 4}, false},
      {"undo drops it", {{3, 0}, {2, 9}, {2, 9}}, "undo", {0, 2, 3, 3, 4}, false},
      {"the pause page drops it", {{3, 0}, {2, 9}, {2, 9}}, "burger", {0, 2, 3, 3, 4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HarnessOptions o;
    o.level = 2;
    GameHarness h(o);
    ASSERT_TRUE(h.ok());
    ASSERT_TRUE(h.driver().WaitSettled());
    ASSERT_EQ(Post::pool.size(), 5u);
    for (const Tap& t : c.taps) {
      if (t.after > 2) h.Frames(t.after - 2);
      if (t.post >= 0) {
        h.driver().TapPost(t.post);
      } else {
        h.driver().TapWorld({0, 8, 0});
      }
    }
    if (c.button) {
      ASSERT_NE(h.game().Moves().heldTap(), nullptr);
      ASSERT_TRUE(h.driver().PressButton(c.button));
      // At once, not at the landing that the restart waits for.
      EXPECT_EQ(h.game().Moves().heldTap(), nullptr);
    }
    h.Seconds(1.5f);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Post::pool[i]->hoops.size(), c.resting[i]) << "post " << i;
    EXPECT_EQ(h.game().Moves().activeHoops().size(), c.lifted ? 1u : 0u);
    EXPECT_EQ(h.game().Moves().heldTap(), nullptr);
  }
}

// Drags by a finger on boards of one row (level 2 of the pack) and of three (level 110), half
// full so that every post can give and take, on a tall phone and on a small and a large wide
// window: every drag from a post to another lands where the finger let go, whether the finger
// rests there first or flicks; while the finger rests, the hoop stands against it as it stood
// when the drag began.
TEST(DragUnderTheFinger, EveryDragFromPostToPostLandsWhereTheFingerLetGo) {
  const auto pack = testing::SourceDir() / "assets";
  auto row = rp::testing::PackLevel(pack, 2), rows = rp::testing::PackLevel(pack, 110);
  ASSERT_TRUE(row && rows);
  rp::testing::TempDir assets;
  // The last level of a pack is only ever played as a random pick: one more than the two played.
  testing::WriteLevelPack(assets.Path(), 4, [&](int n) { return rp::testing::HalfFull(n == 3 ? *rows : *row); });
  struct Hold {
    const char* name;
    int frames;
    bool flick;
  };
  const Hold holds[] = {{"let go at once", 0, false}, {"held 0.35 s", 21, false}, {"held 1 s", 60, false}, {"flicked", 0, true}};
  for (glm::vec2 screen : {glm::vec2(390, 844), glm::vec2(1280, 720), glm::vec2(2560, 1440)}) {
    for (int level : {2, 3}) {
      SCOPED_TRACE(std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)) + (level == 2 ? " one row" : " three rows"));
      HarnessOptions o;
      o.assetsDir = assets.Path();
      o.level = level;
      o.screen = screen;
      GameHarness h(o);
      ASSERT_TRUE(h.ok());
      BoardDriver& d = h.driver();
      rp::Input& in = h.rt().input();
      ASSERT_TRUE(d.WaitSettled());
      const int n = static_cast<int>(Post::pool.size());
      ASSERT_EQ(n, level == 2 ? 5 : 14);
      int k = 0;
      for (const auto& round : rp::testing::PairRounds(n)) {
        for (auto [a, b] : round) {
          const Hold& hold = holds[k++ % 4];
          SCOPED_TRACE(std::to_string(a) + " to " + std::to_string(b) + ", " + hold.name);
          HoopRef top = Post::pool[size_t(a)]->hoops.back();
          const glm::vec2 from = d.ScreenOf(d.PostTapPoint(a)), to = d.ScreenOf(d.PostTapPoint(b));
          in.Press(0, from);
          h.rt().Step();
          if (hold.flick) {
            in.MoveTo(0, glm::mix(from, to, 0.5f));
            h.rt().Step();
            in.MoveTo(0, to);
            in.Release(0);
            h.rt().Step();
          } else {
            for (int step = 1; step <= 6; ++step) {
              in.MoveTo(0, glm::mix(from, to, step / 6.0f));
              h.rt().Step();
            }
            h.Frames(hold.frames);
            if (hold.frames >= 20) {
              glm::vec3 floats = LiftTarget(Post::pool[size_t(a)]->go.get(), top->go.get(), top->startingPostPosition);
              glm::vec2 was = d.ScreenOf(floats) - from, is = d.ScreenOf(top->go->position()) - to;
              EXPECT_LT(glm::distance(was, is), 1.5f) << "the hoop stood at " << was.x << "," << was.y << " from the finger, and now at "
                                                      << is.x << "," << is.y;
            }
            in.Release(0);
            h.rt().Step();
          }
          ASSERT_TRUE(d.WaitLanded());
          EXPECT_EQ(Post::pool[size_t(b)]->hoops.back(), top);
        }
      }
    }
  }
}

rp::nrbf::Level NoPosts(int) { return {}; }

// Nothing to sort anywhere in the pack: the game moves past each level and ends on the built-in
// board instead of skipping for ever or sitting on an empty screen.
TEST(MoveControllerEdges, APackWithoutPostsEndsOnTheBuiltInLevel) {
  rp::testing::TempDir assets;
  testing::WriteLevelPack(assets.Path(), 2, NoPosts);
  HarnessOptions o;
  o.assetsDir = assets.Path();
  o.level = 1;
  GameHarness h(o);
  ASSERT_TRUE(h.ok());
  EXPECT_TRUE(h.log().Contains("no level with something to sort; playing the built-in level"));
  EXPECT_EQ(Post::pool.size(), 3u);
  h.Frames(2);
  EXPECT_FALSE(h.game().Moves().completed());
  EXPECT_TRUE(h.game().Moves().interactable());
}

}  // namespace
}  // namespace game
