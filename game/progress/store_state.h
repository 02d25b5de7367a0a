#pragma once
// The skin store's state between openings of its page.
namespace game {

struct StoreState {
  // The store's cells are filled with the skins' pictures on the first opening only.
  bool createdShopItems = false;
};

}  // namespace game
