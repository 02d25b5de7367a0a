/*
 * Checks a level record against the size limits, mends what it can in place, turns a record into a
 * board and judges how that board stands before the first move. CheckRecordLimits belongs before
 * PlayedBoard, which takes each vial's length as the post's capacity without testing it.
 */
#include "game/rules/level_limits.h"

#include <algorithm>

#include "game/rules/packed_board.h"

namespace rp::rules {

std::vector<RecordFinding> CheckRecordLimits(nrbf::Level& level) {
  std::vector<RecordFinding> out;
  if (level.vialContents.size() > size_t(kMaxPosts) || level.vialPositions.size() > size_t(kMaxPosts)) {
    size_t posts = std::max(level.vialContents.size(), level.vialPositions.size());
    out.push_back({" has " + std::to_string(posts) + " posts, more than the " + std::to_string(kMaxPosts) + " a screen shows; refused", true});
    return out;
  }
  // Both refusals come before the first mend, so a refused record is left as it was.
  for (size_t i = 0; i < level.vialContents.size(); ++i) {
    size_t capacity = level.vialContents[i].size();
    if (capacity > size_t(kMaxCapacity)) {
      out.push_back({": post " + std::to_string(i) + " has capacity " + std::to_string(capacity) + " (1 to " +
                         std::to_string(kMaxCapacity) + " allowed); refused",
                     true});
      return out;
    }
  }
  if (level.vialPositions.size() != level.vialContents.size()) {
    out.push_back({" has " + std::to_string(level.vialContents.size()) + " vials and " + std::to_string(level.vialPositions.size()) +
                   " positions; building the posts that have both"});
    // The longer list loses its tail, so index i means the same post in both: 5 vials and 4
    // positions leave 4 of each.
    size_t common = std::min(level.vialPositions.size(), level.vialContents.size());
    level.vialPositions.resize(common);
    level.vialContents.resize(common);
  }
  // A post that can hold nothing plays no part in the puzzle, and its stack would have no top.
  for (size_t i = level.vialContents.size(); i-- > 0;) {
    // Going from the last post down, an erase shifts only posts already looked at, and the index
    // in the text is still the one before removals.
    if (!level.vialContents[i].empty()) continue;
    out.push_back({": post " + std::to_string(i) + " has capacity 0; left out"});
    level.vialContents.erase(level.vialContents.begin() + std::ptrdiff_t(i));
    level.vialPositions.erase(level.vialPositions.begin() + std::ptrdiff_t(i));
  }
  for (auto& vial : level.vialContents)
    for (int32_t& c : vial) {
      if (c == nrbf::kNullColor || (c >= 0 && c < nrbf::kColorCount)) continue;
      out.push_back({" holds an unknown colour " + std::to_string(c) + "; skipped"});
      // The slot is emptied, not removed, so the post keeps its capacity.
      c = nrbf::kNullColor;
    }
  return out;
}

Board PlayedBoard(const nrbf::Level& level) {
  Board b;
  for (const auto& vial : level.vialContents) {
    std::vector<int8_t> hoops;
    // Read backwards to get the bottom hoop first; gaps close up, but the capacity still counts
    // every slot.
    for (size_t j = vial.size(); j-- > 0;)
      if (vial[j] >= 0 && vial[j] < nrbf::kColorCount) hoops.push_back(int8_t(vial[j]));
    b.capacity.push_back(int(vial.size()));
    b.posts.push_back(std::move(hoops));
  }
  return b;
}

StartState AtStart(const Board& board) {
  // Tested before the moves, so a sorted board without a legal move is still reported as sorted.
  if (board.IsSolved()) return StartState::NothingToSort;
  bool any = false;
  for (int a = 0; a < board.PostCount() && !any; ++a)
    for (int b = 0; b < board.PostCount() && !any; ++b) any = board.CanMove({a, b});
  if (!any) return StartState::NoLegalMove;
  // Colours whose hoops fill no set of posts: no sequence of moves sorts them.
  if (packed::ValidBoard(board) && !packed::Partitionable(board)) return StartState::Unsolvable;
  // Also the answer when ValidBoard turns the board down, so this is no proof that a solution
  // exists.
  return StartState::Playable;
}

std::string StartStateText(StartState state) {
  switch (state) {
    case StartState::Playable: return "";
    case StartState::NothingToSort: return "has nothing to sort";
    case StartState::NoLegalMove: return "has no legal move from its start";
    case StartState::Unsolvable: return "cannot be solved";
  }
  return "";
}

}  // namespace rp::rules
