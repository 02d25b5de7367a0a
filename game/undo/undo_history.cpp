/*
 * Keeps moves as a stack of post index pairs beside at most one replaced board; recording a move
 * discards that board, and taking the board restores its moves.
 */
#include "game/undo/undo_history.h"

namespace game {

bool UndoHistory::Record(int from, int to) {
  if (from < 0 || to < 0 || from == to) return false;
  moveHistory_.emplace_back(from, to);
  beforeReset_.reset();
  return true;
}

std::optional<std::pair<int, int>> UndoHistory::TakeLast() {
  if (moveHistory_.empty()) return std::nullopt;
  auto last = moveHistory_.back();
  moveHistory_.pop_back();
  return last;
}

void UndoHistory::Clear() {
  moveHistory_.clear();
  beforeReset_.reset();
}

std::optional<BoardBeforeReset> UndoHistory::BeforeReset(std::vector<std::vector<BallColor>> posts, int moves, int level) const {
  if (moveHistory_.empty()) return std::nullopt;
  return BoardBeforeReset{std::move(posts), moveHistory_, moves, level};
}

BoardBeforeReset UndoHistory::TakeBeforeReset() {
  // Call only while hasBeforeReset() is true, since the optional is dereferenced unchecked.
  BoardBeforeReset board = std::move(*beforeReset_);
  beforeReset_.reset();
  moveHistory_ = board.moveHistory;
  return board;
}

}  // namespace game
