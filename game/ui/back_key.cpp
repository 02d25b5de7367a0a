#include "game/ui/back_key.h"

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "game/core/game.h"

namespace game {

void BackKey::OnFrame() {
  auto& input = scene().Service<rp::Input>();
  if (!input.backPressed()) return;
  Game* game = node()->GetComponent<Game>();
  if (!game) return;
  input.ClaimBack();
  auto shown = [&](const char* key) {
    auto it = game->Ui().pages.find(key);
    return it != game->Ui().pages.end() && it->second && it->second->activeInHierarchy();
  };
  // The page's own button, pressed as a finger would: the same log line, pulse and action.
  auto press = [&](const char* name) {
    auto nodes = game->button(name);
    if (!nodes.empty()) game->OnButton(nodes.front());
  };
  if (shown("settings") || shown("ending")) input.RequestQuit();
  else if (shown("store")) press("home");
  else if (shown("tutorial")) press("tutorial");
  else if (shown("levels")) press("levelsclose");
  else if (shown("game")) press("burger");
}

}  // namespace game
