#include <algorithm>

#include "engine/core/log.h"
#include "game/components/tutorial_finger.h"
#include "game/core/game.h"
#include "game/motion/node_extension.h"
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
  auto fingers = image("tutfinger");
  if (fingers.empty() || !fingers.front()->activeSelf()) return;
  auto* finger = fingers.front()->GetComponent<TutorialFinger>();
  if (!finger) return;
  if (moves_.completed) return;
  const int before = finger->post;
  GuideFinger(*finger);
  if (finger->post != before) finger->Place();
}

void Game::GuideFinger(TutorialFinger& finger) {
  // A hoop in the hand: the finger shows where the planned move drops it, or, lifted from another
  // post than the plan's, the post it came from, where a tap puts it back.
  if (moves_.activePost) {
    int from = IndexOf(moves_.activePost);
    const auto& planned = hint_.tutorialMove;
    finger.post = planned && planned->from == from ? planned->to : from;
    return;
  }
  // While a hoop flies the plan stands; the board at rest decides the next one.
  if (HoopInHand()) return;
  rp::rules::Board board = Post::RestingBoard();
  if (hint_.tutorialRun != levels_.levelRun || board.posts != hint_.tutorialBoard.posts) {
    hint_.tutorialRun = levels_.levelRun;
    hint_.tutorialBoard = board;
    rp::rules::Solution s = rp::rules::SolveBoard(board, TutorialLimits());
    if (s.moves.empty()) {
      hint_.tutorialMove.reset();
      if (!board.IsSolved(0)) rp::LogWarning("tutorial: no solution found from this board; the finger stays");
    } else {
      hint_.tutorialMove = s.moves.front();
    }
  }
  if (hint_.tutorialMove) finger.post = hint_.tutorialMove->from;
}

}  // namespace game
