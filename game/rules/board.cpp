/*
 * Applies the puzzle's rules to a plain board and converts between that board and a level record.
 * The two order a post differently: a board keeps its hoops bottom first and leaves out empty
 * slots, while a record lists every slot from the top, with Nulls for the empty ones.
 * BoardFromLevel checks a record as it reads it, and ContentsOf turns a board back into a record's
 * contents.
 */
#include "game/rules/board.h"

#include <cassert>

namespace rp::rules {

bool PostComplete(int capacity, std::span<const int8_t> hoops) {
  // Comes first, as the colour check below reads hoops[0].
  if (hoops.empty()) return true;
  if (int(hoops.size()) != capacity) return false;
  for (int8_t c : hoops)
    if (c != hoops[0]) return false;
  return true;
}

int Board::HoopCount() const {
  int n = 0;
  for (const auto& p : posts) n += int(p.size());
  return n;
}

bool Board::CanMove(Move m) const {
  if (m.from < 0 || m.to < 0 || m.from >= PostCount() || m.to >= PostCount() || m.from == m.to) return false;
  return !posts[size_t(m.from)].empty() && HasRoom(capacity[size_t(m.to)], int(posts[size_t(m.to)].size()));
}

void Board::Apply(Move m) {
  assert(CanMove(m) && "apply only moves that CanMove allows");
  auto& from = posts[size_t(m.from)];
  posts[size_t(m.to)].push_back(from.back());
  from.pop_back();
}

bool Board::IsSolved(int hoopsInMotion) const {
  if (hoopsInMotion > 0) return false;
  for (int i = 0; i < PostCount(); ++i)
    if (!IsComplete(i)) return false;
  return true;
}

bool BoardFromLevel(const nrbf::Level& level, Board& board, std::string& reason) {
  // Posts are added as they pass, so after a failure the board may hold the ones before it; use it
  // only when the result is true.
  board = {};
  if (level.vialContents.size() != level.vialPositions.size()) {
    reason = "vialContents and vialPositions differ in length";
    return false;
  }
  if (level.vialContents.size() > size_t(kMaxPosts)) {
    reason = "more than " + std::to_string(kMaxPosts) + " posts";
    return false;
  }
  for (size_t i = 0; i < level.vialContents.size(); ++i) {
    const auto& vial = level.vialContents[i];
    if (vial.empty() || vial.size() > size_t(kMaxCapacity)) {
      reason = "post " + std::to_string(i) + " has capacity " + std::to_string(vial.size()) + " (1 to " +
               std::to_string(kMaxCapacity) + " allowed)";
      return false;
    }
    std::vector<int8_t> hoops;
    // The record lists the top first; a hoop above an empty slot would float.
    for (size_t j = vial.size(); j-- > 0;) {
      int32_t c = vial[j];
      if (c == nrbf::kNullColor) continue;
      if (c < 0 || c >= nrbf::kColorCount) {
        reason = "post " + std::to_string(i) + " has unknown colour " + std::to_string(c);
        return false;
      }
      // Slot j counts from the top, so a hoop there needs size - 1 - j hoops under it. For Null,
      // 2, Null, 5 the 5 goes in, then the 2 needs two below it, finds one, and the record is
      // refused.
      if (hoops.size() != vial.size() - 1 - j) {
        reason = "post " + std::to_string(i) + " has a hoop above an empty slot";
        return false;
      }
      hoops.push_back(int8_t(c));
    }
    board.capacity.push_back(int(vial.size()));
    board.posts.push_back(std::move(hoops));
  }
  return true;
}

std::vector<std::vector<int32_t>> ContentsOf(const Board& board) {
  std::vector<std::vector<int32_t>> out;
  for (int i = 0; i < board.PostCount(); ++i) {
    const auto& p = board.posts[size_t(i)];
    std::vector<int32_t> vial(size_t(board.capacity[size_t(i)]), nrbf::kNullColor);
    // Hoops 5, 2 on a post of capacity 4 become Null, Null, 2, 5.
    for (size_t k = 0; k < p.size(); ++k) vial[vial.size() - 1 - k] = p[k];
    out.push_back(std::move(vial));
  }
  return out;
}

}  // namespace rp::rules
