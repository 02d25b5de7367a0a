// The roads besides the numbered one: the day's puzzle and the endless road, whose levels are
// made off the frame, and an earlier numbered level replayed for its stars.
#include <algorithm>
#include <ctime>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/prefs/settings_store.h"
#include "engine/ui/canvas.h"
#include "game/core/game.h"
#include "game/core/util.h"
#include "game/hint/hints.h"
#include "game/lang/texts.h"
#include "game/made/made_progress.h"
#include "game/made/road_state.h"
#include "game/levelmap/level_map.h"
#include "game/motion/node_extension.h"
#include "game/progress/keys.h"
#include "game/progress/scene_names.h"
#include "game/rules/replay.h"
#include "game/score/scoring.h"

namespace game {

namespace NE = NodeExtension;

namespace {
// Runs the levels page and the levels that are made rather than stored. A Play method sets the
// road and asks StartMaking for a level under a name such as "endless 12"; PollMaking, run each
// frame, collects the finished level and starts it; MadeBoard then hands it out as a board while
// that name still matches. A solve goes through RoadAwards and RoadSolved, and RoadNext or
// RoadSkip picks what follows. The RoadState behind road_ is shared by all of these, while stars
// and streaks are read and written through a MadeProgress built on the settings store for each
// use.
MadeProgress Progress() { return MadeProgress(Util::Settings()); }

// "3 days in a row" under the day's entry, and the endless road's level under its own.
std::string StreakLine(int streak) {
  if (streak <= 0) return Texts::T("levels.streak.none");
  return Texts::Count("levels.streak", streak);
}
}  // namespace

// Creates the state on first use. The const methods cannot, so they test road_ and fall back to
// the numbered road, level 0 or the wall clock.
RoadState& Game::RoadOf() {
  if (!road_) road_ = std::make_shared<RoadState>();
  return *road_;
}

Road Game::CurrentRoad() const { return road_ ? road_->road : Road::Numbered; }
bool Game::Making() const { return road_ && road_->job && road_->job->Busy(); }
int Game::ReplayLevel() const { return road_ ? road_->replayLevel : 0; }

rp::rules::Date Game::Today() const {
  if (road_ && road_->today) return road_->today();
  return LocalDate(std::time(nullptr));
}

// The date is captured by value, so Today gives this same day until it is set again, even past
// midnight.
void Game::SetToday(rp::rules::Date date) {
  RoadOf().today = [date] { return date; };
}

void Game::ShowLevels() {
  MadeProgress progress = Progress();
  rp::rules::Date today = Today();
  int stars = progress.DailyStars(today);
  std::string streak = StreakLine(progress.Streak(today));
  text(names::labels::kDailyState, stars ? Texts::Format("levels.solvedtoday", {{"streak", streak}}) : streak);
  text(names::labels::kEndlessState, Texts::Format("levels.endlessstate", {{"n", std::to_string(progress.EndlessLevel())}}));
  NE::On(page(names::pages::kLevels));
  NE::Off(page(names::pages::kGame));
  Post::ShowBoard(false);
  // The map is bound to its row buttons once, on the first visit; later visits only open it again
  // at the stored level.
  if (!map_) {
    map_ = std::make_shared<LevelMap>();
    auto lists = image(names::images::kMapList);
    std::vector<rp::Node*> rows;
    for (int k = 0;; ++k) {
      auto row = button(names::buttons::kMapRowPrefix + std::to_string(k) + ")");
      // Rows are found by number and end at the first gap: with buttons 0, 1 and 2 but no 3, the
      // map gets three.
      if (row.empty()) break;
      rows.push_back(row.front());
    }
    map_->Bind(lists.empty() ? nullptr : lists.front(), rows, [this](int level) {
      LevelMap::Entry e;
      // A stored count outside 0 to 3 is brought into range, so a 5 shows as 3 stars.
      e.stars = std::clamp(Util::GInt(keys::Stars(level), 0), 0, 3);
      e.par = score_->ProvenPar(level);
      return e;
    });
  }
  map_->Open(Util::GInt(keys::kLevel, 1));
}

// Does nothing until the levels page has been opened once and while it is not showing. Without a
// canvas the scale is taken as 1.
void Game::ScrollMap() {
  if (!map_ || !page(names::pages::kLevels)->activeInHierarchy()) return;
  rp::Node* canvasNode = scene().Find("Canvas");
  auto* canvas = canvasNode ? canvasNode->GetComponent<rp::Canvas>() : nullptr;
  map_->Frame(scene().Service<rp::Input>(), canvas ? canvas->scaleFactor() : 1.f);
}

bool Game::ScrollMapRows(int rows) {
  return map_ && page(names::pages::kLevels)->activeInHierarchy() && map_->ScrollRows(rows);
}

void Game::PressMapRow(rp::Node* row) {
  if (!map_) return;
  if (auto level = map_->LevelOfPress(row)) {
    rp::Log("map: level " + std::to_string(*level));
    PlayReplay(*level);
  }
}

void Game::HideLevels() {
  NE::Off(page(names::pages::kLevels));
  NE::On(page(names::pages::kGame));
  Post::ShowBoard(true);
}

void Game::StartMaking(const std::string& what, rp::rules::LevelMaker maker) {
  RoadState& road = RoadOf();
  // The level made last is started again at once when its name matches, so a restart costs no
  // second search.
  if (road.made && road.madeFor == what) {
    StartLevel();
    return;
  }
  // Asking again for what is already being made leaves the running job alone instead of starting
  // it over.
  if (road.making == what && road.job && road.job->Busy()) return;
  if (!road.job) road.job = std::make_unique<LevelJob>();
  road.making = what;
  road.job->Start(std::move(maker));
  // The old board stays, hidden, until the new one is made; no move is taken meanwhile.
  HoldBoard();
  NE::Off(page(names::pages::kEnding));
  NE::Off(page(names::pages::kLevels));
  NE::On(page(names::pages::kGame));
  Post::ShowBoard(false);
  text(names::labels::kMaking, true);
  ShowMaking();
  rp::Log("making " + what);
}

void Game::ShowMaking() {
  if (!Making()) return;
  const RoadState& road = *road_;
  text(names::labels::kMaking, road.road == Road::Daily    ? Texts::T("making.daily")
                               : road.road == Road::Linked ? Texts::T("making.linked")
                                                           : Texts::Format("making.endless", {{"n", std::to_string(road.endlessLevel)}}));
}

void Game::PollMaking() {
  FrameLinkNote();
  RoadState& road = RoadOf();
  if (!road.job || !road.job->Busy()) return;
  std::optional<rp::rules::MadeLevel> made = road.job->Poll();
  if (!made) return;
  text(names::labels::kMaking, false);
  // Copied before it is cleared, since the name is still needed for the log and for madeFor.
  std::string what = road.making;
  road.making.clear();
  // Tested before the unproven case below, which would otherwise let a shared level known to have
  // no solution be played.
  if (road.road == Road::Linked && made->unsolvable) {
    rp::LogWarning("the shared level cannot be solved; back to the numbered levels");
    ShowLinkNote(Texts::T("link.unsolvable"));
    road.road = Road::Numbered;
    StartLevel();
    return;
  }
  if (road.road == Road::Linked && !made->made) {
    // Past the proof's budget the level is still the player's to try, without a par.
    rp::Log(what + ": " + std::to_string(made->level.vialContents.size()) + " posts, its shortest not proven within the search's budget");
    road.made = std::move(made);
    road.madeFor = what;
    StartLevel();
    return;
  }
  // Only the day's puzzle and the endless road get this far without a level, as both shared cases
  // have returned above.
  if (!made->made) {
    rp::LogError(what + " could not be made; back to the numbered levels");
    road.road = Road::Numbered;
    StartLevel();
    return;
  }
  rp::Log(what + ": " + std::to_string(made->level.vialContents.size()) + " posts, par " + std::to_string(made->par) + " proven");
  // Moved only after the log line has read it. The level and its name are both set before
  // StartLevel, because MadeBoard refuses one without the other.
  road.made = std::move(made);
  road.madeFor = what;
  StartLevel();
}

void Game::PlayDaily() {
  RoadState& road = RoadOf();
  road.road = Road::Daily;
  // The date is fixed here, so a puzzle begun before midnight and solved after it still counts for
  // the day it belongs to.
  road.date = Today();
  StartMaking("daily " + rp::rules::FormatDate(road.date), rp::rules::DailyMaker(road.date));
}

void Game::PlayEndless() {
  RoadState& road = RoadOf();
  road.road = Road::Endless;
  road.endlessLevel = Progress().EndlessLevel();
  StartMaking("endless " + std::to_string(road.endlessLevel), rp::rules::EndlessMaker(road.endlessLevel));
}

void Game::PlayReplay(int level) {
  RoadState& road = RoadOf();
  // The level the player is on is played as the numbered road, not as a replay, so it still awards
  // and leads on. With level 8 stored, row 8 gives Numbered and row 5 gives Replay.
  road.road = level == Util::GInt(keys::kLevel, 1) ? Road::Numbered : Road::Replay;
  road.replayLevel = level;
  StartLevel();
}

void Game::BackToRoad() {
  RoadState& road = RoadOf();
  road.road = Road::Numbered;
  StartLevel();
}

// Returns false, leaving out and label untouched, on the numbered and replay roads or when the
// kept level was made for something else.
bool Game::MadeBoard(Data& out, std::string& label) {
  RoadState& road = RoadOf();
  if (road.road != Road::Daily && road.road != Road::Endless && road.road != Road::Linked) return false;
  // These names must be spelled exactly as those given to StartMaking, or the kept level is never
  // recognised.
  std::string what = road.road == Road::Daily    ? "daily " + rp::rules::FormatDate(road.date)
                     : road.road == Road::Linked ? "shared level " + road.linkCode
                                                 : "endless " + std::to_string(road.endlessLevel);
  if (!road.made || road.madeFor != what) return false;
  out.vialContents.clear();
  out.vialPositions.clear();
  for (const auto& vial : road.made->level.vialContents) {
    std::vector<BallColor> colors;
    for (int32_t c : vial) colors.push_back(static_cast<BallColor>(c));
    out.vialContents.push_back(std::move(colors));
  }
  for (const auto& p : road.made->level.vialPositions) out.vialPositions.push_back(std::make_shared<V2>(V2{p[0], p[1]}));
  label = road.road == Road::Daily    ? Texts::T("level.daily")
          : road.road == Road::Linked ? Texts::T("level.linked")
                                      : Texts::Format("level.endless", {{"n", std::to_string(road.endlessLevel)}});
  return true;
}

// Needs road.made to be set, as it is once MadeBoard has returned true; it is read here without a
// test.
void Game::StartMadeScore() {
  RoadState& road = RoadOf();
  StartScore(0);
  // A shared level whose proof ran past its budget has no par; every other made level has one.
  if (!road.made->made) {
    ShowMoves();
    return;
  }
  score_->SetPar(road.made->par);
  ShowMoves();
  // The proof the making found is the hint's line, as the pack's record is for its levels.
  hint_->SeedMade(Post::RestingBoard(), road.made->solution);
}

// Must be asked before RoadSolved: once that has stored stars for the date, the day's first solve
// would look like a repeat and earn nothing.
bool Game::RoadAwards() const {
  if (!road_) return true;
  // A shared level is anyone's making: it earns no gems, or a link could be made to print them.
  if (road_->road == Road::Replay || road_->road == Road::Linked) return false;
  // The day's puzzle awards its first solve of the date only, so replaying it earns nothing.
  if (road_->road == Road::Daily) return Progress().DailyStars(road_->date) == 0;
  return true;
}

// Numbered, replayed and shared levels record nothing here.
void Game::RoadSolved(int stars) {
  RoadState& road = RoadOf();
  MadeProgress progress = Progress();
  if (road.road == Road::Daily) {
    progress.DailySolved(road.date, stars);
  } else if (road.road == Road::Endless) {
    progress.EndlessSolved(road.endlessLevel, stars);
  }
}

void Game::RoadNext() {
  RoadState& road = RoadOf();
  switch (road.road) {
    case Road::Numbered:
      ToNextLevel();
      break;
    case Road::Endless:
      // The level is read afresh from the progress, so RoadSolved has to come first: after 12 is
      // solved this asks for "endless 13", otherwise the kept 12 would start again.
      PlayEndless();
      break;
    case Road::Replay:
    case Road::Daily:
    case Road::Linked:
      BackToRoad();
      break;
  }
}

void Game::RoadSkip() {
  RoadState& road = RoadOf();
  if (road.road == Road::Numbered) {
    ToNextLevel();
  } else if (road.road == Road::Endless) {
    // Skipped as a numbered level is: the road moves on, with no stars.
    Progress().EndlessSolved(road.endlessLevel, 0);
    PlayEndless();
  } else {
    // Leaving a replay, the day's puzzle or a shared level records nothing, and the made level
    // stays kept for a return to it.
    BackToRoad();
  }
}

}  // namespace game
