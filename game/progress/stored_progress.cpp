#include "game/progress/stored_progress.h"

#include <algorithm>
#include <climits>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/settings_store.h"
#include "game/progress/keys.h"

namespace game {

namespace {

struct Range {
  const char* key;
  int lowest, highest;
  // What a value of another kind becomes (the key's default), and one out of range unless it clamps.
  int reset;
  // Counters clamp: a gem count past the largest is the largest. A skin past the last is no
  // skin at all and starts over at the first.
  bool clamps;
  const char* unit;
};

// Only the keys with a range of their own; switches and unlocks read any other integer as off by
// design, so nothing there needs mending.
constexpr Range kRanges[] = {
    {keys::kLevel, 1, INT_MAX, 1, true, "level"},
    {keys::kGemCount, 0, INT_MAX, 0, true, "gems"},
    {keys::kPaperIndex, 0, kSkinCount - 1, 0, false, "skin"},
};

}  // namespace

void MendStoredProgress(rp::SettingsStore& store) {
  for (const Range& r : kRanges) {
    if (!store.HasKey(r.key)) continue;
    auto stored = store.GetWideInt(r.key);
    int mended = r.reset;
    if (!stored) {
      rp::LogWarning(std::string("stored ") + r.key + " is not a whole number; using " + r.unit + " " + std::to_string(mended));
    } else if (*stored < r.lowest || *stored > r.highest) {
      mended = r.clamps ? static_cast<int>(std::clamp<int64_t>(*stored, r.lowest, r.highest)) : r.reset;
      rp::LogWarning(std::string("stored ") + r.key + " " + std::to_string(*stored) + " is out of range (" +
                     std::to_string(r.lowest) + " to " + std::to_string(r.highest) + "); using " + r.unit + " " +
                     std::to_string(mended));
    } else {
      continue;
    }
    store.SetInt(r.key, mended);
  }
}

}  // namespace game
