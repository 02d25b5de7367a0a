/*
 * Counts the pack's levels from the asset names and turns a level number into a board that can be
 * played. LoadPlayable asks GetData, which swaps a number past the pack for a random one, and
 * GetData asks ReadLevel, which loads and decodes the asset; a record that fails gives way to
 * another level, and at last to a built-in board. CountLevels has to run first, since its count
 * bounds the random picks, the retries and the skips.
 */
#include "game/run/level_run.h"

#include <span>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "formats/nrbf/level.h"
#include "game/core/level_check.h"
#include "game/progress/scene_names.h"

namespace game {

// Counts afresh on each call, by prefix alone: what follows "data" in a name is not looked at.
void LevelRun::CountLevels(const std::vector<std::string>& assetNames) {
  levelCount_ = 0;
  rp::Log("-----------------");
  for (const std::string& name : assetNames)
    if (name.compare(0, 4, "data") == 0 && name.size() >= 4) ++levelCount_;
  rp::Log("-----------------");
}

bool LevelRun::ReadLevel(rp::AssetStore& assets, int levelNum, Data& out) {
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
  // Cleared only once the record has decoded, so a failed read leaves `out` as it was.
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

// With ten levels counted, 9 is read as asked, while 10 and above become a random level from 1 to
// 9. `played` is written only on success, with the number actually read.
std::optional<Data> LevelRun::GetData(int levelNum, rp::AssetStore& assets, rp::Random& random, int* played) const {
  if (levelNum >= levelCount_) {
    // The random level never is levelCount itself; with fewer than two levels there is nothing
    // to choose from, so the first level is played.
    levelNum = levelCount_ > 1 ? random.Range(1, levelCount_) : 1;
  }
  Data data;
  if (!ReadLevel(assets, levelNum, data)) return std::nullopt;
  if (played) *played = levelNum;
  return data;
}

Data LevelRun::LoadPlayable(int n, int& played, rp::AssetStore& assets, rp::Random& random) const {
  std::optional<Data> record = GetData(n, assets, random, &played);
  if (record && !CheckRecord(n, *record)) record.reset();
  if (record) return std::move(*record);
  // Keep the game going: another level of the pack, or a built-in one if none can be played.
  for (int tries = 0; tries < levelCount_; ++tries) {
    int other = levelCount_ > 1 ? random.Range(1, levelCount_) : 1;
    Data d;
    if (ReadLevel(assets, other, d) && CheckRecord(other, d)) {
      rp::LogWarning("level " + std::to_string(n) + " could not be loaded; playing level " + std::to_string(other) + " instead");
      played = other;
      return d;
    }
  }
  rp::LogError("no level of the pack could be loaded; playing the built-in level");
  // Zero marks the built-in level, overwriting what GetData may have stored for a record that then
  // failed its check.
  played = 0;
  return FallbackLevel();
}

Data LevelRun::FallbackLevel() {
  using C = BallColor;
  Data d;
  // Four red and four blue over two full posts, with a third left empty to move through.
  d.vialContents = {{C::Red, C::Blue, C::Red, C::Blue}, {C::Blue, C::Red, C::Blue, C::Red}, {C::Null, C::Null, C::Null, C::Null}};
  for (float x : {-1.65f, 0.0f, 1.65f}) d.vialPositions.push_back(std::make_shared<V2>(V2{x, 0}));
  return d;
}

void LevelRun::FindView(rp::Scene& scene) {
  rp::Node* cameraNode = scene.Find(names::nodes::kMainCamera);
  camera_ = cameraNode ? cameraNode->GetComponent<rp::Camera>() : nullptr;
  platform_ = scene.Find(names::nodes::kPlatform);
}

rp::Camera* LevelRun::camera() const { return camera_.get(); }

rp::Node* LevelRun::platform() const { return platform_.get(); }

// With three levels counted, four calls in a row answer MoveOn and the fifth answers PlayBuiltIn,
// which starts the count again.
LevelRun::NothingToSort LevelRun::SkipNothingToSort() {
  // A pack of nothing but such levels ends on the built-in one rather than skipping for ever.
  if (levelsSkipped_ > levelCount_) {
    levelsSkipped_ = 0;
    return NothingToSort::PlayBuiltIn;
  }
  ++levelsSkipped_;
  return NothingToSort::MoveOn;
}

}  // namespace game
