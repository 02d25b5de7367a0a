// Where Game's parts are made, copied and destroyed: the one file that sees every part's class.
#include "game/core/game.h"
#include "game/hint/hints.h"
#include "game/moves/move_controller.h"
#include "game/run/level_run.h"
#include "game/score/scoring.h"
#include "game/store/skin_store.h"
#include "game/undo/undo_history.h"
#include "game/ui/registry.h"

namespace game {

Game::Game() = default;
Game::Game(const Game& other) = default;
Game::~Game() = default;

}  // namespace game
