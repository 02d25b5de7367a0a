#pragma once
// The skin store's part: which of the nine hoop skins are owned and chosen, the store page's cells
// with their models, and the random unlock with its reveal. It owns whether the cells hold their
// models yet; the game hands it, at each call, the UI it draws on and the colours it tints with
// (StoreInputs).
#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/task.h"

namespace rp {
class Component;
class Node;
}  // namespace rp

namespace game {

struct StoreInputs {
  // Runs the reveal, and holds the scene the skins' templates are found in.
  rp::Component* host = nullptr;
  // The UI's images and buttons under a key.
  std::function<std::vector<rp::Node*>(const char*)> images;
  std::function<std::vector<rp::Node*>(const char*)> buttons;
  // The board's hoop palette, by BallColor value: a cell's model wears its skin's colour from it.
  const std::vector<rp::Color>* palette = nullptr;
  rp::Color outline{}, enabled{}, disabled{};
  // The gems were paid: the counter shows the new count.
  std::function<void()> gemsChanged;
  // One hop of the reveal's highlight.
  std::function<void()> hopped;
};

class SkinStore {
 public:
  // Whether skin `index` is owned (skin 0 is, unless stored otherwise), and storing that it is.
  static bool IsUnlocked(int index);
  static void SetUnlocked(int index);

  // Puts the skins' models into the cells on the first call, then shows outlines, locks, models
  // and the header picture for what is stored.
  void UpdateUnlocks(const StoreInputs& in);
  // "unlock random" pulses when a skin can be bought, else "watch video" when a video is ready.
  static void UpdateUnlockButtons(const StoreInputs& in);
  // Pays for a locked skin drawn at random, stores it as owned and chosen, and starts the reveal
  // on the host; does nothing without a locked skin or enough gems.
  void UnlockRandom(const StoreInputs& in);
  // The reveal: 20 hops of the highlight from lockedIndices[index] onwards, slowing down.
  rp::Task Unlock(StoreInputs in, std::vector<int> lockedIndices, int index);
  // A press on the cell of skin `index`. True when it was the chosen skin already: the store then
  // closes and the level starts again with it.
  bool SelectSkin(int index, rp::Node* cell, const StoreInputs& in);

  // Whether the cells hold their models.
  bool createdShopItems() const { return createdShopItems_; }

 private:
  bool createdShopItems_ = false;
};

}  // namespace game
