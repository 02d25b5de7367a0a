#pragma once
// The one set of limits on a level record, held by the game and the level tool alike: what is
// refused, what is mended and how, and what a board that passes may still lack at its start.
#include <string>
#include <vector>

#include "formats/nrbf/level_record.h"
#include "game/rules/board.h"

namespace rp::rules {

// One finding about a record: the words that follow the level's name ("level 3" in the game's
// log, the file's name in the tool's), and whether the record is refused for it.
struct RecordFinding {
  std::string text;
  bool refused = false;
};

// Refuses a record with more than kMaxPosts posts or a post of more than kMaxCapacity slots;
// otherwise mends it in place: vials and positions are cut to the posts that have both, posts of
// capacity 0 are left out, unknown colours become empty slots. Empty when the record is sound.
std::vector<RecordFinding> CheckRecordLimits(nrbf::Level& level);

// The board a checked record plays as: each post's hoops rest bottom first, empty slots skipped.
Board PlayedBoard(const nrbf::Level& level);

// What a board that passes the limits may still lack at its start.
enum class StartState { Playable, NothingToSort, NoLegalMove, Unsolvable };
StartState AtStart(const Board& board);
// "has nothing to sort", "has no legal move from its start", "cannot be solved"; empty when playable.
std::string StartStateText(StartState state);

}  // namespace rp::rules
