/*
 * Counts a level's moves, writes them through a callback and, at the solve, turns them into stars
 * against the par. Start comes first: it reads the pack record once, clears the count and stars
 * and looks up the par, which SetPar may then replace. CountMove and Restore change the count and
 * redraw the line, and Solve rates the count as it stands.
 */
#include "game/score/scoring.h"

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/image.h"
#include "game/core/util.h"
#include "game/lang/texts.h"
#include "game/progress/keys.h"
#include "game/score/stars.h"

namespace game {

namespace {
// An earned star in gold, one not earned a faint outline of it.
const rp::Color kStarEarned{1.0f, 0.80f, 0.20f, 1};
const rp::Color kStarMissed{1, 1, 1, 0.3f};
}  // namespace

void Scoring::Start(int level, rp::AssetStore& assets, const ShowLine& show) {
  // Set before the read, so a missing or unreadable record is logged once and not tried again at
  // later starts.
  if (!s_.packRead) {
    s_.packRead = true;
    std::string reason;
    if (!assets.Contains("pack")) {
      rp::Log("pack: no level record; no level shows a par");
    } else if (auto pack = assets.LoadText("pack"); pack && !rp::rules::ReadPackRecord(*pack, s_.pack, reason)) {
      rp::LogWarning("pack: the level record cannot be read (" + reason + "); no level shows a par");
    }
    for (const std::string& warning : s_.pack.warnings) rp::LogWarning("pack: " + warning);
    for (const rp::rules::PackEntry& e : s_.pack.entries)
      if (e.shortest && !e.solutionFault.empty())
        rp::LogWarning("pack: " + e.file + ": the solution " + e.solutionFault + "; the hint searches for that level");
  }
  s_.level = level;
  s_.moves = 0;
  s_.stars = 0;
  // Replaces whatever par the last level left, so a par from SetPar holds only when it is set
  // after Start.
  s_.par = level > 0 ? s_.pack.ProvenPar(level) : std::nullopt;
  Show(show);
}

void Scoring::CountMove(const ShowLine& show) {
  ++s_.moves;
  Show(show);
}

void Scoring::Restore(int moves, const ShowLine& show) {
  s_.moves = moves;
  Show(show);
}

std::string Scoring::Line() const {
  if (!s_.par) return Texts::Format("moves", {{"moves", std::to_string(s_.moves)}});
  return Texts::Format("moves.par", {{"moves", std::to_string(s_.moves)}, {"par", std::to_string(*s_.par)}});
}

void Scoring::Show(const ShowLine& show) const { show(Line()); }

void Scoring::Solve(const std::vector<rp::Node*>& stars, bool keepBest) {
  if (!s_.par) {
    s_.stars = 0;
    for (rp::Node* n : stars) n->SetActive(false);
    return;
  }
  // With par 5, 7 moves earn two stars (14 <= 15) and 8 moves earn one (16 > 15).
  s_.stars = StarsFor(s_.moves, *s_.par);
  rp::Log("level " + std::to_string(s_.level) + " solved in " + std::to_string(s_.moves) + " moves, par " +
          std::to_string(*s_.par) + ": " + std::to_string(s_.stars) + " stars");
  for (size_t i = 0; i < stars.size(); ++i) {
    stars[i]->SetActive(true);
    if (auto* im = stars[i]->GetComponent<rp::Image>()) im->color = int(i) < s_.stars ? kStarEarned : kStarMissed;
  }
  if (!keepBest) return;
  const std::string key = keys::Stars(s_.level);
  // A key not stored yet reads as 0, so a first solve is kept; a later one with fewer or equal
  // stars leaves the best alone.
  if (s_.stars > Util::GInt(key, 0)) Util::Int(key, s_.stars);
}

std::optional<int> Scoring::ProvenPar(int level) const { return s_.pack.ProvenPar(level); }

void Scoring::SetPar(int par) { s_.par = par; }

const std::vector<rp::rules::Move>* Scoring::ListedSolution(int level) const {
  return level > 0 ? s_.pack.ProvenSolution(level) : nullptr;
}

}  // namespace game
