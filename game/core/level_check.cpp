/*
 * Vets one level's slots and positions before the board is built, refusing oversized input and
 * repairing smaller faults in place. Both refusals come before the first change, so a refused
 * record is left as it was. The cut to a common length must precede the removal of empty posts,
 * because that loop uses one index for both vectors.
 */
#include "game/core/level_check.h"

#include <algorithm>

#include "engine/core/log.h"

namespace game {

bool CheckRecord(int levelNum, Data& record) {
  const std::string level = "level " + std::to_string(levelNum);
  if (record.vialContents.size() > kMaxPosts || record.vialPositions.size() > kMaxPosts) {
    size_t posts = std::max(record.vialContents.size(), record.vialPositions.size());
    rp::LogWarning(level + " has " + std::to_string(posts) + " posts, more than the " + std::to_string(kMaxPosts) +
                   " a screen shows; refused");
    return false;
  }
  for (size_t i = 0; i < record.vialContents.size(); ++i) {
    size_t capacity = record.vialContents[i].size();
    if (capacity > kMaxCapacity) {
      rp::LogWarning(level + ": post " + std::to_string(i) + " has capacity " + std::to_string(capacity) + " (1 to " +
                     std::to_string(kMaxCapacity) + " allowed); refused");
      return false;
    }
  }

  if (record.vialPositions.size() != record.vialContents.size()) {
    rp::LogWarning(level + " has " + std::to_string(record.vialContents.size()) + " vials and " +
                   std::to_string(record.vialPositions.size()) + " positions; building the posts that have both");
    size_t common = std::min(record.vialPositions.size(), record.vialContents.size());
    record.vialPositions.resize(common);
    record.vialContents.resize(common);
  }

  // A post that can hold nothing plays no part in the puzzle, and its stack would have no top.
  for (size_t i = record.vialContents.size(); i-- > 0;) {
    if (!record.vialContents[i].empty()) continue;
    rp::LogWarning(level + ": post " + std::to_string(i) + " has capacity 0; left out");
    // Going from the back, an erase shifts only entries already visited, so i stays valid in both
    // vectors and the warning gives the post's index before any removal.
    record.vialContents.erase(record.vialContents.begin() + static_cast<std::ptrdiff_t>(i));
    record.vialPositions.erase(record.vialPositions.begin() + static_cast<std::ptrdiff_t>(i));
  }

  for (auto& vial : record.vialContents)
    for (BallColor& c : vial) {
      int v = static_cast<int>(c);
      // Colours run from 0 (Red) to 11 (DarkGrey), so 12 becomes an empty slot; the vial's length,
      // which is its capacity, stays the same.
      if (c == BallColor::Null || (v >= 0 && v <= 11)) continue;
      rp::LogWarning(level + " holds an unknown colour " + std::to_string(v) + "; skipped");
      c = BallColor::Null;
    }
  return true;
}

}  // namespace game
