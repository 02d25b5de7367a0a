#pragma once
// The level's moves against its proven par, and the stars a solve earns.
#include <optional>

#include "game/rules/pack_record.h"

namespace game {

struct ScoreState {
  // Proven pars and shortest solutions by level number, from the pack's record; read once.
  rp::rules::PackRecord pack;
  bool packRead = false;
  // The level being played; 0 for the built-in one, which has no par.
  int level = 0;
  // Finished moves since the level started; a move taken back by undo still counts.
  int moves = 0;
  std::optional<int> par;
  // The stars of the last solve; 0 before one, or without a par.
  int stars = 0;
};

}  // namespace game
