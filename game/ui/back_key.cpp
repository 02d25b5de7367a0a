#include "game/ui/back_key.h"

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "game/core/game.h"
#include "game/progress/scene_names.h"
#include "game/ui/registry.h"

namespace game {

void BackKey::OnFrame() {
  auto& input = scene().Service<rp::Input>();
  if (!input.backPressed()) return;
  Game* game = node()->GetComponent<Game>();
  if (!game) return;
  input.ClaimBack();
  auto shown = [&](const char* key) { return game->Ui().Shown(key); };
  // The page's own button, pressed as a finger would: the same log line, pulse and action.
  auto press = [&](const char* name) {
    auto nodes = game->button(name);
    if (!nodes.empty()) game->OnButton(nodes.front());
  };
  // A hoop in the hand goes back to its post first, as a tap on that post puts it back.
  if (PostRef lifted = game->LiftedFrom(); lifted && !game->Completed() && shown(names::pages::kGame) &&
      !shown(names::pages::kSettings) && !shown(names::pages::kTutorial) && !shown(names::pages::kLevels)) {
    game->TapPost(lifted);
    return;
  }
  // Where the game cannot be ended (a browser's page), the pause page's back key resumes play.
  if (shown(names::pages::kSettings) && !input.quitAvailable()) press(names::buttons::kResume);
  else if (shown(names::pages::kSettings) || shown(names::pages::kEnding)) {
    if (input.quitAvailable()) input.RequestQuit();
  }
  else if (shown(names::pages::kStore)) press(names::buttons::kHome);
  else if (shown(names::pages::kTutorial)) press(names::buttons::kTutorial);
  else if (shown(names::pages::kLevels)) press(names::buttons::kLevelsClose);
  else if (shown(names::pages::kGame)) press(names::buttons::kBurger);
}

}  // namespace game
