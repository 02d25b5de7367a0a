#include "engine/core/scene.h"
#include "game/core/game.h"
#include "game/feedback/sound_effects.h"
#include "game/motion/node_extension.h"
#include "game/progress/scene_names.h"

namespace game {

namespace NE = NodeExtension;

rp::Task Game::End() {
  int run = levels_.levelRun;
  Util::Sound(SoundEffect::Celebrate);
  StartTask(Confetti());
  RewardGemsForLevel();
  ScoreSolve();
  co_await rp::WaitSeconds(0.4f);
  // A level restarted or left meanwhile is not celebrated over the board that replaced it.
  if (levels_.levelRun != run) co_return;
  // The ending page is the one page shown: a page the solve found open goes.
  NE::Off(page(names::pages::kStore));
  NE::Off(page(names::pages::kSettings));
  NE::Off(page(names::pages::kTutorial));
  Post::ShowBoard(true);
  text(names::labels::kLevel, false);
  NE::On(page(names::pages::kEnding));
  auto next = button(names::buttons::kNextLevel);
  if (!next.empty()) NE::Off(next.front());
  NE::Off(page(names::pages::kGame));
}

rp::Task Game::Confetti() {
  rp::Handle<rp::Node> confettis = scene().Find(names::nodes::kConfettis);
  for (int i = 0; i < 3; ++i) {
    if (!confettis) co_return;
    NE::On(NE::Child(confettis.get(), std::string(names::nodes::kConfettiPrefix).append(std::to_string(i))));
    HapticMed();
    co_await rp::WaitSeconds(0.4f);
  }
}

}  // namespace game
