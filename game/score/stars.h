#pragma once
// Stars for a solve, and what the pack's record proves about each level: its par and a shortest
// solution.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/rules/board.h"

namespace game {

// Three at par (or under), two within half again as many moves, one otherwise.
int StarsFor(int moves, int par);

struct PackRecord {
  // Level number to its proven par, for the entries marked shortest.
  std::map<int, int> pars;
  // Level number to a shortest solution as the record lists it (post indices in record order,
  // one move per par), not yet replayed on the level's board.
  std::map<int, std::vector<rp::rules::Move>> solutions;
  // One line for each entry whose solution is left out as unreadable; its par still counts.
  std::vector<std::string> faults;
};

// Reads a pack record (assets/levels/pack.json). A record without solutions (an older pack) gives
// pars alone. False with a reason when the record cannot be read at all; `record` is then empty.
bool ReadPackRecord(std::string_view json, PackRecord& record, std::string& reason);

}  // namespace game
