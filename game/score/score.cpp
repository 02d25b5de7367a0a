#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/image.h"
#include "game/core/game.h"
#include "game/core/util.h"
#include "game/progress/keys.h"
#include "game/score/stars.h"

namespace game {

namespace {
// An earned star in gold, one not earned a faint outline of it.
const rp::Color kStarEarned{1.0f, 0.80f, 0.20f, 1};
const rp::Color kStarMissed{1, 1, 1, 0.3f};
}  // namespace

void Game::StartScore(int level) {
  if (!score_.packRead) {
    score_.packRead = true;
    auto& assets = scene().Service<rp::AssetStore>();
    std::string reason;
    if (!assets.Contains("pack")) {
      rp::Log("pack: no level record; no level shows a par");
    } else if (auto pack = assets.LoadText("pack"); pack && !rp::rules::ReadPackRecord(*pack, score_.pack, reason)) {
      rp::LogWarning("pack: the level record cannot be read (" + reason + "); no level shows a par");
    }
    for (const std::string& warning : score_.pack.warnings) rp::LogWarning("pack: " + warning);
    for (const rp::rules::PackEntry& e : score_.pack.entries)
      if (e.shortest && !e.solutionFault.empty())
        rp::LogWarning("pack: " + e.file + ": the solution " + e.solutionFault + "; the hint searches for that level");
  }
  score_.level = level;
  score_.moves = 0;
  score_.stars = 0;
  score_.par = level > 0 ? score_.pack.ProvenPar(level) : std::nullopt;
  ShowMoves();
}

void Game::CountMove() {
  ++score_.moves;
  ShowMoves();
}

std::string Game::MovesLine() const {
  std::string line = "moves " + std::to_string(score_.moves);
  if (score_.par) line += " \u2022 par " + std::to_string(*score_.par);
  return line;
}

void Game::ShowMoves() { text("moves", MovesLine()); }

void Game::ScoreSolve() {
  std::vector<rp::Node*> stars;
  for (const char* name : {"star1", "star2", "star3"})
    for (rp::Node* n : image(name)) stars.push_back(n);
  if (!score_.par) {
    score_.stars = 0;
    for (rp::Node* n : stars) n->SetActive(false);
    return;
  }
  score_.stars = StarsFor(score_.moves, *score_.par);
  rp::Log("level " + std::to_string(score_.level) + " solved in " + std::to_string(score_.moves) + " moves, par " +
          std::to_string(*score_.par) + ": " + std::to_string(score_.stars) + " stars");
  for (size_t i = 0; i < stars.size(); ++i) {
    stars[i]->SetActive(true);
    if (auto* im = stars[i]->GetComponent<rp::Image>()) im->color = int(i) < score_.stars ? kStarEarned : kStarMissed;
  }
  // The day's puzzle and the endless road keep their stars by date and by their own numbers.
  if (CurrentRoad() == Road::Daily || CurrentRoad() == Road::Endless) {
    RoadSolved(score_.stars);
    return;
  }
  const std::string key = keys::Stars(score_.level);
  if (score_.stars > Util::GInt(key, 0)) Util::Int(key, score_.stars);
}

}  // namespace game
