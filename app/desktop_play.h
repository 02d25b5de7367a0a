#pragma once
// The player in a window: the game drawn with OpenGL, played with the mouse or touches.
#include <memory>
#include <string>

#include "app/options.h"
#include "engine/platform/desktop.h"
#include "engine/platform/runtime.h"
#include "engine/render/gl/renderer.h"

namespace app {

// Runs the game in a window; returns the exit status (1 without a display).
int RunWindow(const Options& options, rp::RuntimeOptions runtimeOptions);

// What the player has open once started. A member is missing when its step failed, and `error`
// says why; the caller tears down what is there.
struct OpenedGame {
  std::unique_ptr<rp::DesktopWindow> window;
  std::unique_ptr<rp::Runtime> runtime;
  std::unique_ptr<rp::gl::Renderer> renderer;
  bool noDisplay = false;  // the window did not open
  std::string error;
  // Time on the calling thread: opening the window (the font, the game and its first sprites load
  // on threads of their own meanwhile), then waiting for them, then the renderer, in milliseconds.
  double windowMs = 0, runtimeMs = 0, rendererMs = 0;
};

// The player's start-up. Opening the window is most of it (the GL driver loads then), and
// neither the font (the atlas the build baked, or the font baked here when that file is missing
// or stale) nor the stores, the scene and the sprites it shows need the window, so they load and
// decode on threads of their own while it opens. The runtime is stepped on the calling thread
// afterwards.
OpenedGame OpenGame(const rp::WindowDef& window, const rp::RuntimeOptions& options, bool antialias = true);

// Where the built sprites and the font are: the build's art folder, or "art" beside the program.
std::filesystem::path ArtDir();
// Makes ArtDir() this folder from now on (empty: back to the default).
void UseArtDir(std::filesystem::path folder);

}  // namespace app
