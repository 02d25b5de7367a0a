#pragma once
// The player in a window: the game drawn with OpenGL, played with the mouse or touches.
#include "app/options.h"
#include "engine/platform/runtime.h"

namespace app {

// Runs the game in a window; returns the exit status (1 without a display).
int RunWindow(const Options& options, rp::RuntimeOptions runtimeOptions);

// Where the built sprites and the font are: the build's art folder, or "art" beside the program.
std::filesystem::path ArtDir();

}  // namespace app
