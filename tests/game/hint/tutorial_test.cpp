// The tutorial's finger on level 1, through real taps: it points at the next move of a shortest
// solution from the board as it stands (the post to lift from, then the post to drop on) and
// follows it to the solve, and it points back at the post a hoop was wrongly lifted from.
#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "engine/ui/conversions.h"
#include "engine/ui/rect.h"
#include "game/components/tutorial_finger.h"
#include "game/motion/node_extension.h"
#include "game/moves/move_controller.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using testing::GameHarness;
using testing::HarnessOptions;

int Shortest(const rp::rules::Board& b) {
  rp::rules::Solution s = rp::rules::SolveBoard(b, {30.0});
  EXPECT_EQ(s.status, rp::rules::Solution::Status::Proven);
  return int(s.moves.size());
}

class TutorialTest : public ::testing::Test {
 protected:
  std::unique_ptr<GameHarness> h;
  void SetUp() override {
    HarnessOptions o;
    o.level = 1;
    h = std::make_unique<GameHarness>(o);
    ASSERT_TRUE(h->ok());
    ASSERT_TRUE(h->driver().WaitSettled());
  }
  rp::Node* FingerNode() { return h->game().image("tutfinger").front(); }
  // The post the finger points at, checked against where it stands on the canvas.
  int Finger() {
    h->Frames(1);
    rp::Node* n = FingerNode();
    EXPECT_TRUE(n->activeInHierarchy());
    auto* f = n->GetComponent<TutorialFinger>();
    const PostRef& p = Post::pool.at(size_t(f->post));
    glm::vec3 target = p->hoops.empty() ? p->go->position() : NodeExtension::Top(p->hoops.back()->go.get());
    auto at = rp::WorldToCanvas(*h->scene().Find("Canvas")->GetComponent<rp::Canvas>(), target);
    EXPECT_TRUE(at);
    if (at) {
      EXPECT_NEAR(n->GetComponent<rp::UIRect>()->anchoredPosition.x, at->x + f->offset.x, 1.0f);
    }
    return f->post;
  }
};

TEST_F(TutorialTest, TheFingerFollowsAShortestSolutionToTheSolve) {
  BoardDriver& d = h->driver();
  int moves = 0;
  while (!Post::RestingBoard().IsSolved() && moves < 20) {
    rp::rules::Board board = Post::RestingBoard();
    const int left = Shortest(board);
    int from = Finger();
    d.TapPost(from);
    h->Frames(8);
    ASSERT_TRUE(h->game().Moves().activePost()) << "the finger's post had no hoop to lift";
    int to = Finger();
    ASSERT_NE(to, from) << "with a hoop lifted the finger should show where it goes";
    ASSERT_TRUE(board.CanMove({from, to}));
    board.Apply({from, to});
    EXPECT_EQ(Shortest(board), left - 1) << "move " << moves + 1 << ": " << from << " to " << to
                                        << " is not on a shortest solution";
    d.TapPost(to);
    ASSERT_TRUE(d.WaitLanded());
    ++moves;
  }
  EXPECT_TRUE(Post::RestingBoard().IsSolved());
  EXPECT_EQ(moves, 4) << "level 1's par";
}

TEST_F(TutorialTest, AHoopLiftedOffThePlanPointsTheFingerBackAtItsPost) {
  BoardDriver& d = h->driver();
  int planned = Finger();
  // Another post with a hoop to lift.
  int other = -1;
  for (int i = 0; i < int(Post::pool.size()); ++i)
    if (i != planned && !Post::pool[size_t(i)]->hoops.empty()) other = i;
  ASSERT_GE(other, 0);
  d.TapPost(other);
  h->Frames(8);
  EXPECT_EQ(Finger(), other);
  // Put back, the plan is the same again.
  d.TapPost(other);
  ASSERT_TRUE(d.WaitLanded());
  EXPECT_EQ(Finger(), planned);
}

}  // namespace
}  // namespace game
