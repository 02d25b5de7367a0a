#pragma once
// What the hint button knows: the search, the position it was asked about, and the move its marks
// show while the board stays as it was.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "game/hint/hint_search.h"

namespace game {

struct HintState {
  // A copy of the game (a clone) starts without a search of its own.
  struct Slot {
    std::unique_ptr<HintSearch> search;
    Slot() = default;
    Slot(const Slot&) {}
    Slot& operator=(const Slot&) { return *this; }
  };
  Slot slot;
  HintSearchDef def = DefaultHintSearchDef();
  uint64_t lastRequest = 0;
  // The position the last request asked about, and the level start it belongs to.
  rp::rules::Board askedBoard;
  int askedRun = -1;
  double askedAt = 0;
  bool waiting = false;
  // Whether the player waits for the answer; without, it is a search started ahead of a press.
  bool display = false;
  // The answer for askedBoard, kept for a press that comes later.
  std::optional<HintAnswer> cached;
  // The level's shortest solution from the pack, replayed on its first position, and that position.
  std::optional<std::pair<rp::rules::Board, std::vector<rp::rules::Move>>> line;
  // Levels whose listed solution was refused, so the warning comes once.
  std::set<int> refusedLines;
  // The level start whose first position was searched ahead.
  int prefetchedRun = -1;
  // The hinted move for the board as it stands; gone at the next touch or once the board changes.
  std::optional<rp::rules::Move> shown;
  // The short line under the board: why there is no hint, or that one is coming.
  std::string note;
  double noteUntil = 0;
  // The tutorial's plan: the first move of a shortest solution from this board at rest, for this
  // level start.
  rp::rules::Board tutorialBoard;
  int tutorialRun = -1;
  std::optional<rp::rules::Move> tutorialMove;
  // The hinted posts' drawn bodies and the colours they return to.
  std::vector<std::pair<rp::Handle<rp::Node>, rp::Color>> tinted;
};

}  // namespace game
