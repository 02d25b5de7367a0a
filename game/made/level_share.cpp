#include "game/made/level_share.h"

#include <cmath>

#include "formats/link/level_link.h"
#include "game/rules/level_limits.h"

namespace game::LevelShare {

namespace {
// A pack level's posts lie within a few units of the middle; a link is anyone's text, and posts
// past this would leave no finite frame for the camera.
constexpr float kMaxLinkCoordinate = 1000;

Sharer& Slot() {
  static Sharer sharer;
  return sharer;
}
}  // namespace

void SetSharer(Sharer sharer) { Slot() = std::move(sharer); }
const Sharer& Current() { return Slot(); }
void Reset() { Slot() = nullptr; }

rp::Result<rp::nrbf::Level> LevelOfLink(std::string_view link) {
  auto decoded = rp::link::DecodeLevel(rp::link::CodeOfLink(link));
  if (!decoded) return rp::Error{decoded.error()};
  rp::nrbf::Level level = std::move(decoded.value());
  for (const auto& f : rp::rules::CheckRecordLimits(level))
    if (f.refused) return rp::Error{"the level" + f.text};
  for (const auto& p : level.vialPositions)
    if (!(std::fabs(p[0]) <= kMaxLinkCoordinate && std::fabs(p[1]) <= kMaxLinkCoordinate))
      return rp::Error{"its posts lie more than " + std::to_string(int(kMaxLinkCoordinate)) + " units from the middle"};
  rp::rules::StartState start = rp::rules::AtStart(rp::rules::PlayedBoard(level));
  if (start != rp::rules::StartState::Playable) return rp::Error{"the level " + rp::rules::StartStateText(start)};
  return level;
}

}  // namespace game::LevelShare
