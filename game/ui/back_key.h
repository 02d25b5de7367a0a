#pragma once
// The back key (Escape on the desktop): it puts a hoop in the hand back on its post, closes the
// page that is open the way its own button does, opens the pause page from the board, and leaves the game from the pause page or the
// ending page, where there is nothing further back to go.
#include "engine/core/component.h"

namespace game {

class BackKey : public rp::ComponentT<BackKey> {
 public:
  static constexpr const char* kTypeName = "BackKey";
  void OnFrame() override;
};

}  // namespace game
