#include <array>
#include <limits>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "formats/nrbf/level.h"
#include "game/core/game.h"
#include "game/core/util.h"
#include "game/feedback/sound_effects.h"
#include "game/lang/texts.h"
#include "game/ui/orientation_layout.h"
#include "game/progress/keys.h"
#include "game/progress/scene_names.h"
#include "game/progress/stored_progress.h"

namespace game {

std::string BallColorName(BallColor c) {
  static const std::array<const char*, 13> names = {"Null", "Red", "Orange", "Yellow", "Blue", "Cornflower", "DarkGreen",
                                                    "Green", "Pink", "Magenta", "Purple", "LightGrey", "DarkGrey"};
  int v = static_cast<int>(c);
  // Values run from -1 (Null) to 11, so the table is read one place on: -1 gives names[0], 11
  // gives names[12]. Anything else comes back as its number.
  if (v < -1 || v > 11) return std::to_string(v);
  return names[v + 1];
}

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
  levels_.levelCount = 0;
  rp::Log("-----------------");
  for (const std::string& name : names)
    if (name.compare(0, 4, "data") == 0 && name.size() >= 4) ++levels_.levelCount;
  rp::Log("-----------------");
  assets.UnloadUnused();
  EstablishUI();
  InstallSounds(scene());
  InstallOrientationLayout(scene());
  StartLevel();
}

// Both failures are logged and return false before `out` is touched; only a level that was read in
// full replaces its contents.
bool Game::ReadLevel(int levelNum, Data& out) {
  auto& assets = scene().Service<rp::AssetStore>();
  std::string name = "data" + std::to_string(levelNum);
  auto bytes = assets.Load(name);
  if (!bytes) {
    rp::LogError("level asset missing: " + name);
    return false;
  }
  auto read = rp::nrbf::ReadLevel(std::span<const uint8_t>(bytes->data(), bytes->size()));
  if (!read.ok()) {
    rp::LogError("error deserializing: " + read.error());
    return false;
  }
  const rp::nrbf::Level& level = read.value();
  out.vialContents.clear();
  out.vialPositions.clear();
  for (const auto& vial : level.vialContents) {
    std::vector<BallColor> colors;
    for (int32_t c : vial) colors.push_back(static_cast<BallColor>(c));
    out.vialContents.push_back(std::move(colors));
  }
  for (const auto& p : level.vialPositions) out.vialPositions.push_back(std::make_shared<V2>(V2{p[0], p[1]}));
  return true;
}

std::optional<Data> Game::GetData(int levelNum, int* played) {
  // With a count of 5, level 4 is read as asked, while 5 or more draws a random one from 1 to 4.
  if (levelNum >= levels_.levelCount) {
    // The random level never is levelCount itself; with fewer than two levels there is nothing
    // to choose from, so the first level is played.
    levelNum = levels_.levelCount > 1 ? scene().random().Range(1, levels_.levelCount) : 1;
  }
  Data data;
  // On failure `played` keeps the caller's value, so it is meaningful only when a level is
  // returned.
  if (!ReadLevel(levelNum, data)) return std::nullopt;
  if (played) *played = levelNum;
  return data;
}

// Two colours on three posts: what the board shows when no level of the pack can be read.
Data Game::FallbackLevel() const {
  using C = BallColor;
  Data d;
  // Four Reds and four Blues, so each colour makes exactly one post's worth; the four Nulls are
  // the empty places of the third post.
  d.vialContents = {{C::Red, C::Blue, C::Red, C::Blue}, {C::Blue, C::Red, C::Blue, C::Red}, {C::Null, C::Null, C::Null, C::Null}};
  for (float x : {-1.65f, 0.0f, 1.65f}) d.vialPositions.push_back(std::make_shared<V2>(V2{x, 0}));
  return d;
}

// Keeps the order, so an index means the same position in both lists. Every pointer must be set,
// as each is dereferenced unchecked.
std::vector<glm::vec2> Game::ToVector2(const std::vector<std::shared_ptr<V2>>& vs) {
  std::vector<glm::vec2> out;
  out.reserve(vs.size());
  for (const auto& v : vs) out.push_back(ToVector2(*v));
  return out;
}

glm::vec2 Game::ToVector2(const V2& v) { return {v.x, v.y}; }

// Each point gets a newly made V2, so changing the result leaves the input alone.
std::vector<std::shared_ptr<V2>> Game::ToV2(const std::vector<glm::vec2>& vectors) {
  std::vector<std::shared_ptr<V2>> out;
  out.reserve(vectors.size());
  for (glm::vec2 v : vectors) out.push_back(ToV2(v));
  return out;
}

std::shared_ptr<V2> Game::ToV2(glm::vec2 vector) { return std::make_shared<V2>(V2{vector.x, vector.y}); }

// The stored number is not held to the level count: it keeps growing past the pack, and GetData
// replaces such numbers with a random level. It is stored before StartLevel, which takes no level
// argument.
void Game::ToNextLevel() {
  int level = Util::GInt(keys::kLevel, 1);
  // The last level number stays the last: one past it would wrap round to a negative level.
  Util::Int(keys::kLevel, level < std::numeric_limits<int>::max() ? level + 1 : level);
  StartLevel();
}

}  // namespace game
