#pragma once
// Stars for a solve, and the pack's proven pars.
#include <map>
#include <string>
#include <string_view>

namespace game {

// Three at par (or under), two within half again as many moves, one otherwise.
int StarsFor(int moves, int par);

// The proven pars of a pack record (assets/levels/pack.json): level number to moves, for the
// entries marked shortest. False with a reason when the record cannot be read; `pars` is then empty.
bool ParsFromPack(std::string_view json, std::map<int, int>& pars, std::string& reason);

}  // namespace game
