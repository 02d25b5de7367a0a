#pragma once
// The puzzle's rules on a plain board: posts of a capacity holding colours bottom to top.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/nrbf/level.h"

namespace rp::levelkit {

// Post indices in the level record's order.
struct Move {
  int from = 0;
  int to = 0;
  bool operator==(const Move&) const = default;
};

struct Board {
  std::vector<int> capacity;
  // Each post's hoops, bottom first.
  std::vector<std::vector<int8_t>> posts;

  int PostCount() const { return int(posts.size()); }
  // A move takes the top hoop of a post onto any other post with room, whatever the colours.
  bool CanMove(Move m) const;
  void Apply(Move m);
  // Empty, or holding exactly its capacity of one colour.
  bool IsComplete(int post) const;
  bool IsSolved() const;
};

// Fails with a reason when the record is not a board: hoops under empty slots, unknown colours.
bool BoardFromLevel(const nrbf::Level& level, Board& board, std::string& reason);
// The record's contents for a board: top slot first, Nulls above the hoops.
std::vector<std::vector<int32_t>> ContentsOf(const Board& board);

}  // namespace rp::levelkit
