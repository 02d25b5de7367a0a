#pragma once
// Replays a list of moves from a board under the rules: how a solution found elsewhere (the pack's
// record, a file) is checked before anything trusts it.
#include <span>
#include <string>

#include "game/rules/board.h"

namespace rp::rules {

// True when every move is legal in turn and the board ends solved; otherwise false with the
// first fault in `reason` ("move 3 (post 2 to 5): post 5 is full").
bool ReplaysToSolved(Board board, std::span<const Move> moves, std::string& reason);

}  // namespace rp::rules
