#pragma once
// Stars for a solve against a level's proven par (the pack record, game/rules/pack_record.h,
// holds the pars).

namespace game {

// Three at par (or under), two within half again as many moves, one otherwise.
int StarsFor(int moves, int par);

}  // namespace game
