// Game's score operations: the moves line and the ending page's stars the score is handed.
#include "engine/assets/asset_store.h"
#include "engine/core/scene.h"
#include "game/core/game.h"
#include "game/progress/scene_names.h"
#include "game/score/scoring.h"

namespace game {

namespace {
Scoring::ShowLine MovesLabel(Game& g) {
  return [&g](const std::string& line) { g.text(names::labels::kMoves, line); };
}
}  // namespace

void Game::StartScore(int level) { score_->Start(level, scene().Service<rp::AssetStore>(), MovesLabel(*this)); }

void Game::CountMove() { score_->CountMove(MovesLabel(*this)); }

void Game::ShowMoves() { score_->Show(MovesLabel(*this)); }

std::string Game::MovesLine() const { return score_->Line(); }

int Game::ScoredLevel() const { return score_->level(); }

int Game::MovesCounted() const { return score_->moves(); }

void Game::RestoreMoves(int moves) { score_->Restore(moves, MovesLabel(*this)); }

void Game::ScoreSolve() {
  std::vector<rp::Node*> stars;
  for (const char* name : names::images::kStars)
    for (rp::Node* n : image(name)) stars.push_back(n);
  // The day's puzzle and the endless road keep their stars by date and by their own numbers; a
  // shared level keeps none.
  bool ownStars = CurrentRoad() == Road::Daily || CurrentRoad() == Road::Endless || CurrentRoad() == Road::Linked;
  score_->Solve(stars, !ownStars);
  if (ownStars && score_->par()) RoadSolved(score_->stars());
}

}  // namespace game
