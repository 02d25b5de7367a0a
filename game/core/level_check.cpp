/*
 * Converts a record to the form the shared limits take, logs what they find and, unless it is
 * refused, rebuilds the record from the checked form.
 */
#include "game/core/level_check.h"

#include "engine/core/log.h"
#include "game/rules/level_limits.h"

namespace game {

bool CheckRecord(int levelNum, Data& record) {
  // The limits are the level tool's too: the record goes through them in the tool's form.
  rp::nrbf::Level level;
  for (const auto& vial : record.vialContents) {
    std::vector<int32_t> slots;
    for (BallColor c : vial) slots.push_back(static_cast<int32_t>(c));
    level.vialContents.push_back(std::move(slots));
  }
  // A null position counts as (0, 0) rather than being dropped, so later positions keep their
  // index.
  for (const auto& p : record.vialPositions) level.vialPositions.push_back({p ? p->x : 0.0f, p ? p->y : 0.0f});
  bool refused = false;
  for (const auto& f : rp::rules::CheckRecordLimits(level)) {
    rp::LogWarning("level " + std::to_string(levelNum) + f.text);
    refused = refused || f.refused;
  }
  // Tested after the loop, so a refused record has its findings logged and is left as it came in.
  if (refused) return false;
  record.vialContents.clear();
  for (const auto& vial : level.vialContents) {
    std::vector<BallColor> colors;
    for (int32_t c : vial) colors.push_back(static_cast<BallColor>(c));
    record.vialContents.push_back(std::move(colors));
  }
  record.vialPositions.clear();
  for (const auto& p : level.vialPositions) record.vialPositions.push_back(std::make_shared<V2>(V2{p[0], p[1]}));
  return true;
}

}  // namespace game
