#pragma once
// Checks a level record before a board is built from it. A record the game cannot play safely is
// refused; one with a fault that can be left out is mended in place. Each finding is one log line.
#include "game/core/level_data.h"
#include "game/rules/board.h"

namespace game {

// The rules' limits, the level tool's too: what a portrait screen shows and the post meshes are made for.
inline constexpr int kMaxPosts = rp::rules::kMaxPosts;
inline constexpr int kMaxCapacity = rp::rules::kMaxCapacity;

// False when the record is refused (too many posts, a post taller than kMaxCapacity). Otherwise
// the record is playable: posts of capacity 0 are left out, unknown colours become empty slots,
// and vials and positions are cut to the posts that have both.
bool CheckRecord(int levelNum, Data& record);

}  // namespace game
