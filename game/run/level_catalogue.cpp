// Game's start-up and level catalogue: the scene's values, the levels counted and read through the
// level run, the stored level moved on.
#include <limits>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "game/core/game.h"
#include "game/core/util.h"
#include "game/feedback/sound_effects.h"
#include "game/lang/texts.h"
#include "game/ui/orientation_layout.h"
#include "game/progress/keys.h"
#include "game/progress/scene_names.h"
#include "game/progress/stored_progress.h"
#include "game/run/level_run.h"

namespace game {

void Game::Reflect(rp::FieldVisitor& v) {
  v("hoopColorValues", hoopColorValues);
  v("hoopTextureValues", hoopTextureValues);
  v("bgwood", bgwood);
  v("newbg", newbg);
  v("tubeMats", tubeMats);
  v("altTubeMats", altTubeMats);
  v("lightBlueColor", lightBlueColor);
  v("blueColor", blueColor);
  v("grayColor", grayColor);
  v("lightGrayColor", lightGrayColor);
  v("brown", brown);
  v("buttonColor", buttonColor);
  v("disabledColor", disabledColor);
  v("ghost", ghost);
}

void Game::OnBegin() {
  // Before anything shows a stored value: the gem counter, the level label, the skin.
  MendStoredProgress(Util::Settings());
  // Every label speaks the player's language before the first frame shows one.
  Texts::Start(scene(), scene().Find(names::nodes::kCanvas));
  auto& assets = scene().Service<rp::AssetStore>();
  std::vector<std::string> names = assets.Names();
  run_->CountLevels(names);
  assets.UnloadUnused();
  EstablishUI();
  InstallSounds(scene());
  InstallOrientationLayout(scene());
  StartLevel();
}

std::optional<Data> Game::GetData(int levelNum, int* played) {
  return run_->GetData(levelNum, scene().Service<rp::AssetStore>(), scene().random(), played);
}

std::vector<glm::vec2> Game::ToVector2(const std::vector<std::shared_ptr<V2>>& vs) {
  std::vector<glm::vec2> out;
  out.reserve(vs.size());
  for (const auto& v : vs) out.push_back(ToVector2(*v));
  return out;
}

glm::vec2 Game::ToVector2(const V2& v) { return {v.x, v.y}; }

std::vector<std::shared_ptr<V2>> Game::ToV2(const std::vector<glm::vec2>& vectors) {
  std::vector<std::shared_ptr<V2>> out;
  out.reserve(vectors.size());
  for (glm::vec2 v : vectors) out.push_back(ToV2(v));
  return out;
}

std::shared_ptr<V2> Game::ToV2(glm::vec2 vector) { return std::make_shared<V2>(V2{vector.x, vector.y}); }

void Game::ToNextLevel() {
  int level = Util::GInt(keys::kLevel, 1);
  // The last level number stays the last: one past it would wrap round to a negative level.
  Util::Int(keys::kLevel, level < std::numeric_limits<int>::max() ? level + 1 : level);
  StartLevel();
}

int Game::CurrentRun() const { return run_->levelRun(); }

void Game::NewRun() { run_->NewRun(); }

const LevelRun& Game::Levels() const { return *run_; }

rp::Camera* Game::MainCamera() const { return run_->camera(); }

}  // namespace game
