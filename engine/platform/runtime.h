#pragma once
// Everything a running game needs around its scene: the settings store, the asset store, input,
// the clocks and the scene file, set up in the right order. The headless platform steps it with a
// fixed frame time; the desktop platform steps it from its window loop.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/assets/component_registry.h"
#include "engine/core/result.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/input/input.h"
#include "engine/prefs/settings_store.h"

namespace rp {

struct RuntimeOptions {
  std::filesystem::path assetsDir = "assets";
  std::filesystem::path sceneFile;  // empty: assetsDir / "scene.json"
  // The program's folder name under the user's data folder: DefaultDataDir(dataFolderName) is
  // used when dataDir is unset.
  std::string dataFolderName;
  // Unset: DefaultDataDir(dataFolderName). A folder that is given is the only one used, even when it is empty
  // or cannot be used; progress is then kept in memory only.
  std::optional<std::filesystem::path> dataDir;
  std::optional<uint64_t> seed;     // empty: from the time of day
  float frameTime = 1.0f / 60;      // fixed frame time of headless runs
  glm::vec2 screenSize{540, 960};
  // The languages the player reads, best first (BCP 47); unset: the locale's environment.
  std::optional<std::vector<std::string>> languages;
  std::function<double()> realtimeClock;  // empty: the game clock, so headless runs repeat
  // Runs after the services exist and before the scene file loads (seed the store, add sinks).
  std::function<void(class Runtime&)> beforeLoad;
  // The thread that will step the game; Start may run on another one while the window opens.
  std::thread::id mainThread = std::this_thread::get_id();
};

class Runtime {
 public:
  // Opens the stores, loads the scene file and creates its components. An error names what failed.
  static Result<std::unique_ptr<Runtime>> Start(const RuntimeOptions& options, const ComponentRegistry& registry);
  ~Runtime();

  Scene& scene() { return *scene_; }
  SettingsStore& settings() { return *settings_; }
  AssetStore& assets() { return *assets_; }
  Input& input() { return scene_->Service<Input>(); }
  Screen& screen() { return scene_->Service<Screen>(); }
  const RuntimeOptions& options() const { return options_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }

  // One frame of the fixed frame time.
  void Step() { scene_->Step(options_.frameTime); }
  void Step(float deltaTime) { scene_->Step(deltaTime); }
  void RunFrames(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  // Steps until `done` is true or `maxFrames` passed; returns whether it became true.
  bool RunUntil(const std::function<bool()>& done, int maxFrames);

 private:
  Runtime() = default;
  RuntimeOptions options_;
  std::filesystem::path dataDir_;
  std::shared_ptr<SettingsStore> settings_;
  std::shared_ptr<AssetStore> assets_;
  std::unique_ptr<Scene> scene_;
};

}  // namespace rp
