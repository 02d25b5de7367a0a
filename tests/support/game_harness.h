#pragma once
// The real game, headless: the authored scene and level pack, a temporary data folder, a fixed
// seed and frame time. Taps go through the camera into the input, as a player's would.
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/platform/runtime.h"
#include "engine/ui/text.h"
#include "formats/nrbf/level.h"
#include "game/core/game.h"
#include "game/core/util.h"
#include "game/devtools/autoplay.h"
// The parts Game owns, so a test can look at what each holds through Game's read-only views.
#include "game/hint/hints.h"
#include "game/rules/solver.h"
#include "game/registration.h"
#include "game/score/scoring.h"
#include "game/ui/registry.h"
#include "tests/support/temp_dir.h"

namespace game::testing {

inline void WriteLevelFile(const std::filesystem::path& file, const rp::nrbf::Level& level) {
  auto bytes = rp::nrbf::WriteLevel(level);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Three posts of capacity 4 in a row; the first two hold a and b, the third is empty.
inline rp::nrbf::Level ThreePosts(std::vector<int32_t> a, std::vector<int32_t> b, float y = 0) {
  rp::nrbf::Level l;
  l.vialContents = {a, b, {-1, -1, -1, -1}};
  l.vialPositions = {{-1.65f, y}, {0, y}, {1.65f, y}};
  return l;
}

struct HarnessOptions {
  int level = 0;  // 0: leave the stored level alone
  uint64_t seed = 7;
  glm::vec2 screen{540, 960};
  std::filesystem::path dataDir;    // empty: a fresh temporary folder
  std::filesystem::path assetsDir;  // empty: the repository's assets
  std::function<void(rp::Runtime&)> beforeLoad;
  // Load on a thread of its own and step on this one, as the window does.
  bool startOnAnotherThread = false;
  // A fresh level 1 opens with the tutorial page over the board; most tests press it away.
  bool dismissTutorial = true;
};

inline std::filesystem::path SourceDir() {
  const char* s = std::getenv("RINGPEG_SOURCE_DIR");
  return s ? std::filesystem::path(s) : std::filesystem::current_path();
}

// An assets folder of the real scene and levels made by the test: level n is `make(n)`.
inline void WriteLevelPack(const std::filesystem::path& dir, int count, const std::function<rp::nrbf::Level(int)>& make) {
  std::filesystem::create_directories(dir / "levels");
  std::filesystem::copy_file(SourceDir() / "assets" / "scene.json", dir / "scene.json",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy(SourceDir() / "assets" / "lang", dir / "lang", std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  for (int n = 1; n <= count; ++n) WriteLevelFile(dir / "levels" / ("data" + std::to_string(n) + ".bytes"), make(n));
}

class GameHarness {
 public:
  explicit GameHarness(HarnessOptions options = {}) {
    rp::RuntimeOptions o;
    o.assetsDir = options.assetsDir.empty() ? SourceDir() / "assets" : options.assetsDir;
    o.dataDir = options.dataDir.empty() ? temp_.Path() : options.dataDir;
    o.seed = options.seed;
    o.screenSize = options.screen;
    o.beforeLoad = [options](rp::Runtime& rt) {
      ResetStaticState();
      if (options.level > 0) Util::Int("level", options.level);
      if (options.beforeLoad) options.beforeLoad(rt);
    };
    rp::ComponentRegistry registry;
    RegisterComponents(registry);
    auto start = [&] { return rp::Runtime::Start(o, registry); };
    auto started = options.startOnAnotherThread ? std::async(std::launch::async, start).get() : start();
    if (!started.ok()) {
      ADD_FAILURE() << started.error();
      return;
    }
    runtime_ = std::move(started.value());
    driver_ = std::make_unique<BoardDriver>(*runtime_);
    // The first frame runs every OnBegin: the game counts its levels and builds the board.
    runtime_->Step();
    // Through the dispatch, without stepping, so tests still see the board as it was built.
    if (options.dismissTutorial && game().page("tutorial")->activeInHierarchy()) game().OnButton(game().button("tutorial").front());
  }
  ~GameHarness() {
    driver_.reset();
    runtime_.reset();
    ResetStaticState();
  }

  bool ok() const { return runtime_ != nullptr; }
  rp::Runtime& rt() { return *runtime_; }
  rp::Scene& scene() { return runtime_->scene(); }
  Game& game() { return driver_->game(); }
  BoardDriver& driver() { return *driver_; }
  rp::CaptureSink& log() { return log_; }

  void Frames(int n) { runtime_->RunFrames(n); }
  // Frames enough for `seconds` of game time at the fixed frame time.
  void Seconds(float seconds) { Frames(static_cast<int>(seconds * 60.0f + 0.5f)); }
  int Stored(const std::string& key, int defaultValue) { return Util::GInt(key, defaultValue); }

 private:
  rp::CaptureSink log_;
  rp::testing::TempDir temp_;
  std::unique_ptr<rp::Runtime> runtime_;
  std::unique_ptr<BoardDriver> driver_;
};

}  // namespace game::testing
