#pragma once
// The game on the real scene and pack, started at a given level with a throwaway data folder that
// goes when it does.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "bench/game/pack_level.h"
#include "engine/platform/runtime.h"
#include "game/core/game.h"
#include "game/core/util.h"
#include "game/progress/keys.h"
#include "game/registration.h"

namespace bench {

struct GameAtLevel {
  std::filesystem::path data = std::filesystem::temp_directory_path() / ("ringpeg-bench-" + std::to_string(::getpid()));
  std::unique_ptr<rp::Runtime> rt;
  explicit GameAtLevel(int level, std::filesystem::path assets = Root() / "assets") {
    rp::RuntimeOptions o;
    o.assetsDir = std::move(assets);
    o.dataDir = data;
    o.seed = 1;
    o.beforeLoad = [level](rp::Runtime&) {
      game::ResetStaticState();
      game::Util::Int(game::keys::kLevel, level);
    };
    rp::ComponentRegistry registry;
    game::RegisterComponents(registry);
    auto started = rp::Runtime::Start(o, registry);
    if (!started.ok()) std::abort();
    rt = std::move(started.value());
  }
  ~GameAtLevel() {
    rt.reset();
    game::ResetStaticState();
    std::filesystem::remove_all(data);
  }
  game::Game& g() { return *rt->scene().Find("Game")->GetComponent<game::Game>(); }
};

}  // namespace bench
