#include "engine/core/scene.h"
#include "game/core/game.h"
#include "game/feedback/sound_effects.h"
#include "game/motion/node_extension.h"

namespace game {

namespace NE = NodeExtension;

rp::Task Game::End() {
  int run = levels_.levelRun;
  Util::Sound(SoundEffect::Celebrate);
  StartTask(Confetti());
  // A replay earns no gems, nor a second solve of the day's puzzle: the next button comes at once.
  bool award = RoadAwards();
  if (award) RewardGemsForLevel();
  ScoreSolve();
  co_await rp::WaitSeconds(0.4f);
  // A level restarted or left meanwhile is not celebrated over the board that replaced it.
  if (levels_.levelRun != run) co_return;
  // The ending page is the one page shown: a page the solve found open goes.
  NE::Off(page("store"));
  NE::Off(page("settings"));
  NE::Off(page("tutorial"));
  Post::ShowBoard(true);
  text("level#", false);
  NE::On(page("ending"));
  auto next = button("nextlevel");
  if (!next.empty()) next.front()->SetActive(!award);
  NE::Off(page("game"));
}

rp::Task Game::Confetti() {
  rp::Handle<rp::Node> confettis = scene().Find("confettis");
  for (int i = 0; i < 3; ++i) {
    if (!confettis) co_return;
    NE::On(NE::Child(confettis.get(), std::string("c").append(std::to_string(i))));
    HapticMed();
    co_await rp::WaitSeconds(0.4f);
  }
}

}  // namespace game
