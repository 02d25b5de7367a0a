#pragma once
// The puzzle's rules on a plain board, shared by the game and the level tool: posts of a
// capacity holding colours bottom to top, the legal moves, and what solved means.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/nrbf/level_record.h"

namespace rp::rules {

// The most slots a post may have and the most posts a board may have.
inline constexpr int kMaxCapacity = 16;
inline constexpr int kMaxPosts = 64;

// Post indices in the level record's order.
struct Move {
  int from = 0;
  int to = 0;
  bool operator==(const Move&) const = default;
};

// A post takes a hoop whenever the hoops it holds and those already flying to it leave room,
// whatever the colours.
inline bool HasRoom(int capacity, int held) { return held < capacity; }

// Empty, or holding exactly its capacity of one colour; `hoops` bottom first.
bool PostComplete(int capacity, std::span<const int8_t> hoops);

struct Board {
  std::vector<int> capacity;
  // Each post's hoops, bottom first.
  std::vector<std::vector<int8_t>> posts;

  int PostCount() const { return int(posts.size()); }
  int HoopCount() const;
  // A move takes the top hoop of a post onto any other post with room.
  bool CanMove(Move m) const;
  void Apply(Move m);
  bool IsComplete(int post) const { return PostComplete(capacity[size_t(post)], posts[size_t(post)]); }
  // Every post complete; a board holds only resting hoops, so it is at rest.
  bool IsSolved() const { return IsSolved(0); }
  // The level is solved only at rest: with any hoop lifted or in flight (`hoopsInMotion`, not on
  // the board's stacks) it is not, even when every stack that is left looks complete.
  bool IsSolved(int hoopsInMotion) const;
};

// Fails with a reason when the record is not a board: hoops under empty slots, unknown colours,
// capacities or post counts beyond the limits above.
bool BoardFromLevel(const nrbf::Level& level, Board& board, std::string& reason);
// The record's contents for a board: top slot first, Nulls above the hoops.
std::vector<std::vector<int32_t>> ContentsOf(const Board& board);

}  // namespace rp::rules
