/*
 * Start builds the Runtime in stages and hands it over only once the scene file has loaded; an
 * error on the way returns early and destroys what was built so far. The scene gets its seed,
 * clock, screen size, languages and both stores before the file is read, so components find them
 * in place when they are created. Scene and Runtime share ownership of the stores, and the
 * destructor lets the scene go first.
 */
#include "engine/platform/runtime.h"

#include <chrono>
#include <cstdlib>

#include "engine/assets/scene_loader.h"
#include "engine/core/languages.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"

namespace rp {

Result<std::unique_ptr<Runtime>> Runtime::Start(const RuntimeOptions& options, const ComponentRegistry& registry) {
  std::unique_ptr<Runtime> rt(new Runtime());
  rt->options_ = options;
  if (!options.dataDir && options.dataFolderName.empty())
    return Error{"no data folder: the program names neither a folder nor its data folder's name"};
  rt->dataDir_ = options.dataDir ? *options.dataDir : DefaultDataDir(options.dataFolderName);
  SetMainThreadId(options.mainThread);

  rt->scene_ = std::make_unique<Scene>();
  Scene& scene = *rt->scene_;
  // The test is whether a seed was given, not its value, so a seed of 0 is used as it is.
  uint64_t seed = options.seed ? *options.seed
                               : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  scene.random().Seed(seed);
  scene.time().fixedDeltaTime = 0.02f;
  if (options.realtimeClock) scene.time().realtimeClock = options.realtimeClock;
  scene.Service<Screen>().SetSize(options.screenSize);
  scene.Service<Languages>().Set(options.languages ? *options.languages
                                                   : LanguagesFromEnvironment([](const char* n) { return std::getenv(n); }));

  rt->settings_ = std::make_shared<SettingsStore>(SettingsStore::Open(rt->dataDir_));
  scene.ProvideService<SettingsStore>(rt->settings_);
  std::error_code ec;
  // The overload taking `ec` does not throw, so a path that cannot be examined also ends as an
  // Error.
  if (!std::filesystem::is_directory(options.assetsDir, ec))
    return Error{"assets folder not found: " + options.assetsDir.string() + (ec ? " (" + ec.message() + ")" : "")};
  rt->assets_ = std::make_shared<AssetStore>(options.assetsDir);
  scene.ProvideService<AssetStore>(rt->assets_);

  // The scene, settings and assets accessors of the Runtime already work here.
  if (options.beforeLoad) options.beforeLoad(*rt);
  std::filesystem::path sceneFile = options.sceneFile.empty() ? options.assetsDir / "scene.json" : options.sceneFile;
  if (auto loaded = LoadSceneFile(scene, sceneFile, registry); !loaded.ok()) return Error{loaded.error()};
  return rt;
}

Runtime::~Runtime() {
  // Components may still talk to the stores while the scene tears down.
  scene_.reset();
}

// `done` is asked before each step, so a condition that already holds runs no frame.
bool Runtime::RunUntil(const std::function<bool()>& done, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    Step();
  }
  // Catches a condition met by the last step: with maxFrames 3 there are at most 3 steps but up to
  // 4 checks.
  return done();
}

}  // namespace rp
