#include <algorithm>

#include "engine/core/log.h"
#include "game/components/tutorial_finger.h"
#include "game/core/game.h"
#include "game/hint/hints.h"
#include "game/progress/scene_names.h"
#include "game/rules/solver.h"

namespace game {

namespace {
// The tutorial's boards are small; a bounded search keeps a frame short whatever the level.
rp::rules::SolveLimits TutorialLimits() {
  rp::rules::SolveLimits limits;
  limits.seconds = 0.2;
  limits.memoryBytes = size_t(1) << 20;
  limits.maxPositions = 200'000;
  return limits;
}

int IndexOf(const PostRef& post) {
  auto it = std::find(Post::pool.begin(), Post::pool.end(), post);
  return it == Post::pool.end() ? -1 : static_cast<int>(it - Post::pool.begin());
}
}  // namespace

void Game::GuideTutorial() {
  auto fingers = image(names::images::kTutorialFinger);
  if (fingers.empty() || !fingers.front()->activeSelf()) return;
  auto* finger = fingers.front()->GetComponent<TutorialFinger>();
  if (!finger) return;
  if (Completed()) return;
  const int before = finger->post;
  HintInputs in;
  in.run = CurrentRun();
  in.restingBoard = [] { return Post::RestingBoard(); };
  hint_->Guide(*finger, in, LiftedFrom() ? IndexOf(LiftedFrom()) : -1, HoopInHand());
  if (finger->post != before) finger->Place();
}

void Hints::Guide(TutorialFinger& finger, const HintInputs& in, int lifted, bool inHand) {
  // A hoop in the hand: the finger shows where the planned move drops it, or, lifted from another
  // post than the plan's, the post it came from, where a tap puts it back.
  if (lifted >= 0) {
    const auto& planned = s_.tutorialMove;
    finger.post = planned && planned->from == lifted ? planned->to : lifted;
    return;
  }
  // While a hoop flies the plan stands; the board at rest decides the next one.
  if (inHand) return;
  rp::rules::Board board = in.restingBoard();
  if (s_.tutorialRun != in.run || board.posts != s_.tutorialBoard.posts) {
    s_.tutorialRun = in.run;
    s_.tutorialBoard = board;
    rp::rules::Solution s = rp::rules::SolveBoard(board, TutorialLimits());
    if (s.moves.empty()) {
      s_.tutorialMove.reset();
      if (!board.IsSolved(0)) rp::LogWarning("tutorial: no solution found from this board; the finger stays");
    } else {
      s_.tutorialMove = s.moves.front();
    }
  }
  if (s_.tutorialMove) finger.post = s_.tutorialMove->from;
}

}  // namespace game
