#include <gtest/gtest.h>

#include "engine/physics/rigid_body.h"
#include "engine/ui/image.h"
#include "game/moves/move_controller.h"
#include "game/score/scoring.h"
#include "game/undo/undo_history.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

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

class UndoTest : public ::testing::Test {
 protected:
  rp::testing::TempDir assets;
  std::unique_ptr<GameHarness> h;
  std::string start;
  void SetUp() override {
    testing::WriteLevelPack(assets.Path(), 2, Board);
    HarnessOptions o;
    o.assetsDir = assets.Path();
    o.level = 2;  // no tutorial
    h.reset();  // one game at a time: a harness's teardown resets the static state
    h = std::make_unique<GameHarness>(o);
    ASSERT_TRUE(h->ok());
    ASSERT_TRUE(d().WaitSettled());
    start = d().BoardLine();
  }
  BoardDriver& d() { return h->driver(); }
  Game& g() { return h->game(); }
  PostRef P(int i) { return Post::pool.at(static_cast<size_t>(i)); }
  void Move(int from, int to) { ASSERT_TRUE(d().PlayMove(from, to)) << from << " to " << to; }
  void Undo() {
    ASSERT_TRUE(d().PressButton("undo"));
    ASSERT_TRUE(d().WaitSettled());
  }
  // The hoop came home through a real landing: physics holds it on the post again.
  void ExpectRestingOn(const HoopRef& hoop, int post) {
    EXPECT_EQ(P(post)->hoops.back(), hoop);
    EXPECT_FALSE(hoop->go->GetComponent<rp::RigidBody>()->isKinematic());
    EXPECT_NEAR(hoop->go->position().x, P(post)->go->position().x, 0.05f);
    EXPECT_TRUE(P(post)->projectedHoops.empty());
  }
};

TEST_F(UndoTest, TakesBackAMoveOntoAnEmptyPostAndOntoOneWithHoopsTappedOrDragged) {
  for (auto [target, drag] : {std::pair{C, false}, std::pair{D, false}, std::pair{C, true}}) {
    SetUp();
    HoopRef top = P(A)->hoops.back();
    if (drag) {
      d().Press(d().PostTapPoint(A));
      h->Frames(8);
      for (float t = 0.1f; t <= 1.0f; t += 0.1f) d().DragTo(glm::mix(d().PostTapPoint(A), d().PostTapPoint(target), t));
      h->Frames(20);
      d().Release();
      ASSERT_TRUE(d().WaitSettled());
    } else {
      Move(A, target);
    }
    ASSERT_EQ(P(target)->hoops.back(), top);
    Undo();
    EXPECT_EQ(d().BoardLine(), start) << "to " << target << (drag ? ", dragged" : "");
    ExpectRestingOn(top, A);
    EXPECT_TRUE(g().History().moveHistory().empty());
  }
}

TEST_F(UndoTest, TakesBackSeveralMovesLatestFirstAndThenNothing) {
  std::vector<std::string> boards{start};
  for (auto [from, to] : {std::pair{A, C}, std::pair{B, C}, std::pair{D, C}, std::pair{A, D}}) {
    Move(from, to);
    boards.push_back(d().BoardLine());
  }
  ASSERT_EQ(g().History().moveHistory().size(), 4u);
  rp::Image* icon = g().button("undo").front()->GetComponent<rp::Image>();
  EXPECT_EQ(icon->color, g().buttonColor);
  while (boards.size() > 1) {
    boards.pop_back();
    Undo();
    EXPECT_EQ(d().BoardLine(), boards.back());
  }
  // One press more than there were moves: nothing rises.
  ASSERT_TRUE(d().PressButton("undo"));
  EXPECT_FALSE(g().HoopInHand());
  EXPECT_EQ(d().BoardLine(), start);
  EXPECT_EQ(icon->color, g().disabledColor);
}

TEST_F(UndoTest, NothingHappensWhileAHoopIsLiftedOrFlying) {
  // Lifted: the hoop stays in hand, the earlier move stays on the board.
  Move(A, C);
  std::string afterMove = d().BoardLine();
  d().TapPost(B);
  h->Frames(8);
  ASSERT_TRUE(d().PressButton("undo"));
  EXPECT_EQ(g().Moves().activePost(), P(B));
  d().TapPost(B);  // put it back
  ASSERT_TRUE(d().WaitSettled());
  EXPECT_EQ(d().BoardLine(), afterMove);

  // Flying: a press during the flight to D is dropped, not kept for later.
  d().TapPost(B);
  h->Frames(8);
  d().TapPost(D);
  ASSERT_EQ(P(D)->projectedHoops.size(), 1u);
  ASSERT_TRUE(d().PressButton("undo"));
  ASSERT_TRUE(d().WaitSettled());
  std::string afterTwo = d().BoardLine();
  EXPECT_EQ(P(D)->hoops.size(), 4u);
  h->Seconds(1);
  EXPECT_EQ(d().BoardLine(), afterTwo);

  // During an undo's own flight a second press does nothing: one move comes back, not two.
  ASSERT_TRUE(d().PressButton("undo"));
  h->Frames(10);
  ASSERT_TRUE(g().HoopInHand());
  ASSERT_TRUE(d().PressButton("undo"));
  ASSERT_TRUE(d().WaitSettled());
  EXPECT_EQ(d().BoardLine(), afterMove);
  EXPECT_EQ(g().History().moveHistory().size(), 1u);
}

TEST_F(UndoTest, UndoThenTheSameMoveGivesTheSameBoard) {
  Move(A, D);
  Move(B, C);
  std::string before = d().BoardLine();
  HoopRef moved = P(C)->hoops.back();
  glm::vec3 where = moved->go->position();
  Undo();
  ASSERT_NE(d().BoardLine(), before);
  Move(B, C);
  EXPECT_EQ(d().BoardLine(), before);
  ExpectRestingOn(moved, C);
  EXPECT_NEAR(glm::distance(moved->go->position(), where), 0, 0.05f);
  EXPECT_EQ(g().History().moveHistory().size(), 2u);
}

TEST_F(UndoTest, ResetClearsTheHistory) {
  Move(A, C);
  Move(D, C);
  ASSERT_TRUE(d().PressButton("reset"));
  h->Frames(3);
  EXPECT_EQ(d().BoardLine(), start);
  EXPECT_TRUE(g().History().moveHistory().empty());
  // After the restart only the new move is taken back, and then nothing.
  Move(B, C);
  Undo();
  EXPECT_EQ(d().BoardLine(), start);
  ASSERT_TRUE(d().PressButton("undo"));
  EXPECT_FALSE(g().HoopInHand());
}

// Undo right after a reset brings back the board, the moves and the count the reset replaced,
// through the buttons; from there undo goes on taking back the earlier moves. A reset of a board
// with no move, or one followed by a move, leaves undo nothing from before it.
TEST_F(UndoTest, UndoRightAfterAResetBringsBackTheBoardBeforeIt) {
  auto reset = [&] {
    ASSERT_TRUE(d().PressButton("reset"));
    h->Frames(3);
    ASSERT_EQ(d().BoardLine(), start);
  };
  auto undoLit = [&] { return g().button("undo").front()->GetComponent<rp::Image>()->color == g().buttonColor; };
  Move(A, C);
  std::string afterOne = d().BoardLine();
  Move(D, C);
  std::string before = d().BoardLine();
  reset();
  EXPECT_TRUE(undoLit()) << "undo looks dimmed with a reset to take back";
  Undo();
  EXPECT_EQ(d().BoardLine(), before);
  EXPECT_EQ(g().History().moveHistory().size(), 2u);
  EXPECT_EQ(g().Score().moves(), 2);
  // The board rebuilt is played like any other: real hoops on real posts, at rest.
  ASSERT_TRUE(d().WaitSettled());
  Undo();
  EXPECT_EQ(d().BoardLine(), afterOne);
  Undo();
  EXPECT_EQ(d().BoardLine(), start);
  EXPECT_FALSE(undoLit());
  Undo();  // nothing left, not even the reset
  EXPECT_EQ(d().BoardLine(), start);

  for (bool moveAfter : {false, true}) {
    SCOPED_TRACE(moveAfter ? "a move after the reset" : "a reset of an untouched board");
    SetUp();
    if (moveAfter) Move(A, C);
    reset();
    if (moveAfter) Move(B, C);
    if (moveAfter) Undo();
    Undo();
    EXPECT_EQ(d().BoardLine(), start) << "undo went back past the reset";
    EXPECT_TRUE(g().History().moveHistory().empty());
  }
}

TEST_F(UndoTest, AHoopThatGoesHomeIsNoMove) {
  d().TapPost(A);
  h->Frames(8);
  d().TapPost(B);  // full: back to A
  ASSERT_TRUE(d().WaitSettled());
  d().TapPost(A);
  h->Frames(8);
  d().TapPost(A);  // same post: back again
  ASSERT_TRUE(d().WaitSettled());
  EXPECT_TRUE(g().History().moveHistory().empty());
}

// One move from solved: A holds three reds, B the fourth.
rp::nrbf::Level OneMoveLeft(int) { return testing::ThreePosts({-1, 0, 0, 0}, {-1, -1, -1, 0}); }

TEST(UndoSolved, ASolvedLevelCannotBeUndone) {
  rp::testing::TempDir assets;
  testing::WriteLevelPack(assets.Path(), 2, OneMoveLeft);
  HarnessOptions o;
  o.assetsDir = assets.Path();
  o.level = 2;
  GameHarness h(o);
  ASSERT_TRUE(h.ok());
  ASSERT_TRUE(h.driver().WaitSettled());
  ASSERT_TRUE(h.driver().PlayMove(1, 0, false));
  h.Frames(2);
  ASSERT_TRUE(h.game().Moves().completed());
  std::string solved = h.driver().BoardLine();
  // The game page is still up until the ending page replaces it.
  ASSERT_TRUE(h.driver().PressButton("undo"));
  EXPECT_FALSE(h.game().HoopInHand());
  h.Seconds(1);
  EXPECT_EQ(h.driver().BoardLine(), solved);
}

}  // namespace
}  // namespace game
