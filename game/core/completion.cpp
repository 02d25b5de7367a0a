#include "engine/core/scene.h"
#include "game/core/game.h"
#include "game/motion/node_extension.h"

namespace game {

namespace NE = NodeExtension;

rp::Task Game::End() {
  StartTask(Confetti());
  RewardGemsForLevel();
  co_await rp::WaitSeconds(0.4f);
  text("level#", false);
  NE::On(page("ending"));
  auto next = button("nextlevel");
  if (!next.empty()) NE::Off(next.front());
  NE::Off(page("game"));
}

rp::Task Game::Confetti() {
  rp::Handle<rp::Node> confettis = scene().Find("confettis");
  for (int i = 0; i < 3; ++i) {
    if (!confettis) co_return;
    NE::On(NE::Child(confettis.get(), "c" + std::to_string(i)));
    HapticMed();
    co_await rp::WaitSeconds(0.4f);
  }
}

}  // namespace game
