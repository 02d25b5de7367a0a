// Game's store operations: the store page opened over a hidden board, and what the store is handed.
#include "engine/core/log.h"
#include "game/core/game.h"
#include "game/motion/node_extension.h"
#include "game/progress/scene_names.h"
#include "game/store/skin_store.h"

namespace game {

namespace NE = NodeExtension;

namespace {
// The callbacks hold the game by reference and the palette is a pointer into it, so the result
// must not outlive the game; the three colours are copies, taken anew at each call.
StoreInputs Inputs(Game& g) {
  StoreInputs in;
  in.host = &g;
  in.images = [&g](const char* key) { return g.image(key); };
  in.buttons = [&g](const char* name) { return g.button(name); };
  in.palette = &g.hoopColorValues;
  in.outline = g.brown;
  in.enabled = g.buttonColor;
  in.disabled = g.disabledColor;
  in.gemsChanged = [&g] { g.UpdateGems(); };
  in.hopped = [&g] { g.HapticLight(); };
  return in;
}
}  // namespace

bool Game::IsUnlocked(int index) { return SkinStore::IsUnlocked(index); }

void Game::SetUnlocked(int index) { SkinStore::SetUnlocked(index); }

void Game::ShowStore() {
  NE::On(page(names::pages::kStore));
  NE::Off(page(names::pages::kGame));
  Post::ShowBoard(false);
}

void Game::HideStore() {
  rp::Log("hide store");
  NE::Off(page(names::pages::kStore));
  NE::On(page(names::pages::kGame));
  Post::ShowBoard(true);
}

void Game::UpdateUnlocks() { store_->UpdateUnlocks(Inputs(*this)); }

void Game::UpdateUnlockButtons() { SkinStore::UpdateUnlockButtons(Inputs(*this)); }

void Game::UnlockRandom() { store_->UnlockRandom(Inputs(*this)); }

// The task takes the inputs by value, so the reveal keeps its own copy across its waits, after
// this temporary is gone.
rp::Task Game::Unlock(std::vector<int> lockedIndices, int index) { return store_->Unlock(Inputs(*this), std::move(lockedIndices), index); }

void Game::SelectSkin(int index, rp::Node* cell) {
  // True only for the skin already chosen: with skin 2 stored, a press on an owned skin 4 stores 4
  // and leaves the store open; a second press on it closes the store and builds the level anew.
  if (store_->SelectSkin(index, cell, Inputs(*this))) {
    HideStore();
    StartLevel();
  }
}

}  // namespace game
