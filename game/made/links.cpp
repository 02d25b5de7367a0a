// Level links: the ending page's share, which hands the code of the level as it started to the
// platform, and a shared level opened from its link, proved off the frame as a made level is.
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "formats/link/level_link.h"
#include "game/core/game.h"
#include "game/lang/texts.h"
#include "game/made/level_share.h"
#include "game/made/road_state.h"
#include "game/progress/scene_names.h"

namespace game {

namespace {

constexpr double kLinkNoteSeconds = 4;
// Positions a shared level's proof may search: the pack's hardest levels prove within it, and
// in the page it is a few seconds of slices. Past it the level is played without a par.
constexpr uint64_t kLinkProofPositions = 3'000'000;

rp::nrbf::Level RecordOf(const Data& record) {
  rp::nrbf::Level level;
  for (const auto& vial : record.vialContents) {
    std::vector<int32_t> slots;
    for (BallColor c : vial) slots.push_back(static_cast<int32_t>(c));
    level.vialContents.push_back(std::move(slots));
  }
  for (const auto& p : record.vialPositions) level.vialPositions.push_back({p ? p->x : 0.0f, p ? p->y : 0.0f});
  return level;
}

// What the player reads for a refused link.
std::string RefusedLine(const std::string& why) {
  if (why.find("too long") != std::string::npos) return Texts::T("link.toolong");
  if (why.find("does not know") != std::string::npos) return Texts::T("link.newer");
  if (why.find("cannot be solved") != std::string::npos) return Texts::T("link.unsolvable");
  if (why.find("damaged") != std::string::npos) return Texts::T("link.damaged");
  return Texts::T("link.nolevel");
}

}  // namespace

void Game::KeepStarted(const Data& record) { RoadOf().started = RecordOf(record); }

void Game::ShareLevel() {
  RoadState& road = RoadOf();
  if (!road.started) return;
  auto code = rp::link::EncodeLevel(*road.started);
  if (!code) {
    rp::LogWarning("this level cannot be shared: " + code.error());
    ShowLinkNote(Texts::T("link.cannotshare"));
    return;
  }
  rp::Log("share: level code " + code.value());
  if (const LevelShare::Sharer& share = LevelShare::Current()) {
    if (std::string line = share(code.value()); !line.empty()) ShowLinkNote(line);
  } else {
    rp::Log("no way to share here; open it with: ringpeg --open " + code.value());
    ShowLinkNote(Texts::T("link.inlog"));
  }
}

bool Game::OpenLink(std::string_view link) {
  std::string_view code = rp::link::CodeOfLink(link);
  auto level = LevelShare::LevelOfLink(code);
  if (!level) {
    rp::LogWarning("level link refused: " + level.error() + "; the game opens as usual");
    ShowLinkNote(RefusedLine(level.error()));
    return false;
  }
  RoadState& road = RoadOf();
  road.road = Road::Linked;
  road.linkCode = std::string(code);
  rp::rules::MakeBudget budget;
  budget.proofPositions = kLinkProofPositions;
  StartMaking("shared level " + road.linkCode, rp::rules::LevelMaker::Prove(std::move(level.value()), budget));
  return true;
}

void Game::ShowLinkNote(const std::string& line) {
  text(names::labels::kLinkNote, true);
  text(names::labels::kLinkNote, line);
  RoadOf().linkNoteUntil = scene().time().time + kLinkNoteSeconds;
}

void Game::FrameLinkNote() {
  RoadState& road = RoadOf();
  if (road.linkNoteUntil < 0 || scene().time().time < road.linkNoteUntil) return;
  road.linkNoteUntil = -1;
  text(names::labels::kLinkNote, false);
}

}  // namespace game
