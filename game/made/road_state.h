#pragma once
// The road being played, and the made level, kept for the rest of the day (or until the endless
// road moves on) so a restart does not make it again.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "formats/nrbf/level_record.h"
#include "game/made/level_job.h"
#include "game/made/road.h"
#include "game/rules/level_maker.h"

namespace game {

struct RoadState {
  Road road = Road::Numbered;
  // Replay: the earlier level played again.
  int replayLevel = 0;
  // Daily: the date whose puzzle is played. Endless: the level played.
  rp::rules::Date date;
  int endlessLevel = 0;
  // The player's local date; tests and `--date` set another.
  std::function<rp::rules::Date()> today;
  // The level made last and what it was made for ("daily 2027-01-04", "endless 12").
  std::optional<rp::rules::MadeLevel> made;
  std::string madeFor;
  // What is being made, and for what; the board stays put meanwhile.
  std::unique_ptr<LevelJob> job;
  std::string making;
  // Linked: the shared level's code, which names what is made for it.
  std::string linkCode;
  // The record the level being played started from, for its link.
  std::optional<rp::nrbf::Level> started;
  // A line about links (shared, copied, refused) shown until this game time.
  double linkNoteUntil = -1;
};

}  // namespace game
