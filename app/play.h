#pragma once
#include "app/options.h"

namespace app {
// Runs the game as the options say; returns the process exit status.
int Play(const Options& options);
}

#include <memory>

#include "engine/core/result.h"
#include "engine/platform/runtime.h"

namespace app {
// The engine with every game component registered and the scene loaded.
rp::Result<std::unique_ptr<rp::Runtime>> StartGame(const rp::RuntimeOptions& options);
// The scene file's name as error lines give it.
std::string SceneName(const rp::RuntimeOptions& options);
}

namespace app {
// Today's date from --date, and the road --daily or --endless starts on; with `wait`, frames run
// until the road's level is made and on the board.
void StartRoad(rp::Runtime& runtime, const Options& options, bool wait);
}
