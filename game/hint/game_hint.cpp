// Game's hint operations: the checks that the board is the player's, and what the hint is handed.
#include "engine/core/scene.h"
#include "game/core/game.h"
#include "game/hint/hints.h"
#include "game/progress/scene_names.h"
#include "game/score/scoring.h"

namespace game {

namespace {
// The callbacks hold g by reference, so the bundle is built afresh for each call and must not
// outlive the game.
HintInputs Inputs(Game& g) {
  HintInputs in;
  in.host = &g;
  in.run = g.CurrentRun();
  in.restingBoard = [] { return Post::RestingBoard(); };
  in.hoopsInMotion = [&g] { return g.HoopsInMotion(); };
  in.showLine = [&g](const std::string& line) {
    // An empty line leaves the old words in the label and only hides it below.
    if (!line.empty()) g.text(names::labels::kHintNote, line);
    g.text(names::labels::kHintNote, !line.empty());
  };
  in.images = [&g](const char* key) { return g.image(key); };
  return in;
}
}  // namespace

void Game::ConfigureHint(HintSearchDef def) { hint_->Configure(std::move(def)); }

void Game::RequestHint() {
  if (!TakesMoves()) return;
  hint_->Request(Inputs(*this));
}

void Game::PollHint() {
  GuideTutorial();
  hint_->Poll(Inputs(*this), Completed());
}

void Game::ClearHint() { hint_->Clear(Inputs(*this)); }

void Game::DismissHintMarks() { hint_->Dismiss(Inputs(*this)); }

// Must follow ClearHint, with the level's first board already at rest: clearing makes an existing
// search forget its seed, and the listed moves are replayed from the board read here.
void Game::SeedHint() {
  const int level = score_->level();
  hint_->Seed(level, score_->ListedSolution(level), Post::RestingBoard());
}

}  // namespace game
