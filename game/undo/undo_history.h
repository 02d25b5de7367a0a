#pragma once
// Undo's part: the level's finished moves, which undo takes back latest first, and the board a
// restart replaced, which undo brings back while no move has been made since. It owns both; the
// game hands it the moves as post indices and, at a restart, the board at rest.
#include <optional>
#include <utility>
#include <vector>

#include "game/core/hoop.h"

namespace game {

// The board a restart replaced, with what undo needs to go on from there.
struct BoardBeforeReset {
  std::vector<std::vector<BallColor>> posts;  // each post's resting hoops, bottom first
  std::vector<std::pair<int, int>> moveHistory;
  int moves = 0;
  int level = 0;
};

class UndoHistory {
 public:
  // A finished move from post `from` to post `to`. False for a hoop that went home, which is no
  // move; otherwise the board before a restart is gone for good.
  bool Record(int from, int to);
  // The latest move, taken off the history; none when there is none.
  std::optional<std::pair<int, int>> TakeLast();
  // A new level: no move to take back, and no board before it.
  void Clear();
  // The history does not match the board: it goes, and no move can be taken back.
  void ClearMoves() { moveHistory_.clear(); }

  // At a restart: the board at rest and its moves so far, when there is a move to come back to.
  std::optional<BoardBeforeReset> BeforeReset(std::vector<std::vector<BallColor>> posts, int moves, int level) const;
  // Once the restart has built its board: undo can now bring back the one it replaced.
  void KeepBeforeReset(BoardBeforeReset board) { beforeReset_ = std::move(board); }
  // The board a restart replaced, now to be built again; its moves are the history again.
  BoardBeforeReset TakeBeforeReset();

  // Whether undo has anything to do: a move to take back, or a board to bring back.
  bool CanUndo() const { return !moveHistory_.empty() || beforeReset_.has_value(); }
  // Finished moves of this level as post indices (from, to), the latest last.
  const std::vector<std::pair<int, int>>& moveHistory() const { return moveHistory_; }
  bool hasBeforeReset() const { return beforeReset_.has_value(); }

 private:
  std::vector<std::pair<int, int>> moveHistory_;
  std::optional<BoardBeforeReset> beforeReset_;
};

}  // namespace game
