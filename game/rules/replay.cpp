/*
 * Plays the moves in order on its own copy of the board, leaving the caller's untouched, and stops
 * at the first move refused.
 */
#include "game/rules/replay.h"

namespace rp::rules {

bool ReplaysToSolved(Board board, std::span<const Move> moves, std::string& reason) {
  const int n = board.PostCount();
  for (size_t k = 0; k < moves.size(); ++k) {
    const Move m = moves[k];
    if (board.CanMove(m)) {
      board.Apply(m);
      continue;
    }
    std::string what = "move " + std::to_string(k + 1) + " (post " + std::to_string(m.from) + " to " + std::to_string(m.to) + "): ";
    // The range test comes first because the later ones index posts; full is what remains once the
    // others are ruled out.
    if (m.from < 0 || m.from >= n || m.to < 0 || m.to >= n)
      reason = what + "the board has posts 0 to " + std::to_string(n - 1);
    else if (m.from == m.to)
      reason = what + "a hoop cannot move onto its own post";
    else if (board.posts[size_t(m.from)].empty())
      reason = what + "post " + std::to_string(m.from) + " is empty";
    else
      reason = what + "post " + std::to_string(m.to) + " is full";
    return false;
  }
  if (!board.IsSolved()) {
    reason = "the " + std::to_string(moves.size()) + " moves leave the board unsolved";
    return false;
  }
  // On success `reason` keeps whatever it held before.
  return true;
}

}  // namespace rp::rules
