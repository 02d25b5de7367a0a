#pragma once
// The browser platform: the page's canvas with a WebGL 2 context, its touch and mouse events
// turned into the Input service's fingers, and the browser's frame loop that steps a Runtime and
// draws it. The only code of the project that uses emscripten's html5 API. Beside it, the desktop
// platform (engine/platform/desktop.h) does the same with SDL2 and a window.
//
// The canvas fills the page; its drawing buffer follows the page size times the device pixel
// ratio every frame, so resizes and orientation changes take effect on the next frame. Touches
// (any number of fingers) and the mouse (as one finger) reach the game through the same router
// as the desktop's; a press is only ever one of the two: touch events cancel the browser's mouse
// events made up from them, and a mouse event soon after a touch and where it was is dropped as
// the browser's copy of it (a real mouse elsewhere works at once). The page
// never scrolls, zooms or selects under the fingers: the touch events are the game's alone. Escape
// is the back key, as on the desktop; a page cannot close itself, so the game is told that it
// cannot quit (the pause page's back key resumes play instead).
#include <functional>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/result.h"
#include "engine/render/gl/screen_overlay.h"

namespace rp {

class Input;
class Runtime;
namespace gl {
class Renderer;
}

class WebCanvas {
 public:
  // Makes a WebGL 2 context on the canvas that `selector` names ("#canvas") current and starts
  // listening to its events; an error says why not.
  static Result<std::unique_ptr<WebCanvas>> Open(const std::string& selector);
  ~WebCanvas();
  WebCanvas(const WebCanvas&) = delete;
  WebCanvas& operator=(const WebCanvas&) = delete;

  // Sets the drawing buffer to the canvas's page size times the pixel ratio, when it changed;
  // true when it did.
  bool FollowPageSize();
  glm::ivec2 drawableSize() const;
  // The canvas in CSS pixels.
  glm::vec2 pageSize() const;
  double pixelRatio() const;

  // Hands the events since the last call to `input` (or, while `overlayActive` says an overlay
  // covers the screen, presses to `overlayPress` in pixels, origin bottom left, and the back key
  // to no one).
  void PumpEvents(Input& input, const std::function<bool()>& overlayActive = {},
                  const std::function<void(glm::vec2)>& overlayPress = {});
  // Enter or Space while the overlay covers the screen (PointerRouter::SetOverlayChoose).
  void SetOverlayChoose(std::function<void()> choose);
  // Events wait for the next PumpEvents.
  bool HasEvents() const;

  struct Impl;

 private:
  WebCanvas() = default;
  std::unique_ptr<Impl> impl_;
};

struct WebRunDef {
  // Called after every drawn frame, with the frame number from 1.
  std::function<void(int)> afterFrame;
  // What to draw above the scene this frame (the ad overlay), and where its presses go.
  std::function<const gl::ScreenOverlay*()> overlay;
  std::function<void(glm::vec2)> overlayPress;
  // Every frame steps the game by this many seconds, whatever the browser's clock says, and the
  // page thread's milliseconds of each drawn frame go to the page's Module.frameWork (a
  // benchmark's steady load); unset, frames step by the real time.
  float fixedStep = 0;
};

// Hands the frame loop to the browser: an animation frame in which a frame is due (FrameDue, as
// the desktop paces its window) steps the runtime with the real frame time and draws it; the
// others do nothing. Returns at once; the three live for the rest of the page.
void RunWeb(std::unique_ptr<Runtime> runtime, std::unique_ptr<WebCanvas> canvas, std::unique_ptr<gl::Renderer> renderer,
            WebRunDef def);

// Seconds since the page started, from the browser's monotonic clock.
double WebNow();

// Milliseconds of the last frames on the page's thread, averaged: the scene's step (physics, game,
// UI) and the renderer's submission of the frame.
struct WebFrameTimes {
  double stepMs = 0;
  double drawMs = 0;
};
WebFrameTimes LastFrameTimes();

}  // namespace rp
