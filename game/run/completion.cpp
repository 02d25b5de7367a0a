#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "game/core/game.h"
#include "game/core/util.h"
#include "game/feedback/sound_effects.h"
#include "game/lang/texts.h"
#include "game/motion/node_extension.h"
#include "game/progress/keys.h"
#include "game/progress/scene_names.h"
#include "game/run/level_run.h"

namespace game {

namespace NE = NodeExtension;

namespace {
constexpr double kReplayAfter = 0.35;
}  // namespace

rp::Task Game::End() {
  int run = run_->levelRun();
  Util::Sound(SoundEffect::Celebrate);
  StartTask(Confetti());
  // A replay earns no gems, nor a second solve of the day's puzzle: the next button comes at once.
  bool award = RoadAwards();
  if (award) RewardGemsForLevel();
  ScoreSolve();
  co_await rp::WaitSeconds(0.4f);
  // A level restarted or left meanwhile is not celebrated over the board that replaced it.
  if (run_->levelRun() != run) co_return;
  // The ending page is the one page shown: a page the solve found open goes.
  NE::Off(page(names::pages::kStore));
  NE::Off(page(names::pages::kSettings));
  NE::Off(page(names::pages::kTutorial));
  Post::ShowBoard(true);
  text(names::labels::kLevel, false);
  // What was solved and how well: the level's number and the moves against its par.
  text(names::labels::kEndScore, Texts::Format("ending.score", {{"level", Texts::Format("level", {{"n", std::to_string(Util::GInt(keys::kLevel, 1))}})},
                                                                 {"moves", MovesLine()}}));
  NE::On(page(names::pages::kEnding));
  run_->EndingShown(scene().time().time);
  auto next = button(names::buttons::kNextLevel);
  if (!next.empty()) next.front()->SetActive(!award);
  NE::Off(page(names::pages::kGame));
}

void Game::HurryEnding() {
  if (!Completed()) return;
  if (HurryLevelAward()) rp::Log("ending hurried: the gems still to come landed at once");
}

void Game::Replay() {
  if (!Completed()) return;
  // "replay" stands where the game page's buttons were: a tap meant for one of them that comes
  // as the page appears is not taken as a wish to play the level again.
  if (scene().time().time - run_->endingShownAt() < kReplayAfter) {
    rp::Log("replay: the ending page has only just appeared; the tap is ignored");
    return;
  }
  // The solved level has earned its gems: they are paid before the board goes.
  HurryLevelAward();
  rp::Log("replay: level " + std::to_string(Util::GInt(keys::kLevel, 1)) + " again");
  StartLevel();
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
