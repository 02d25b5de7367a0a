#pragma once
// The desktop platform: one SDL2 window with an OpenGL 3.3 core context, its events turned into
// touches and the pointer, and the frame loop that steps a Runtime and draws it. The only code
// of the project that includes SDL.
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

struct WindowDef {
  std::string title;  // the program names its window
  glm::ivec2 size{540, 960};  // window points; portrait like a phone
  bool resizable = true;
  bool visible = true;
  bool vsync = true;
  // A PNG for the window's icon; empty or unreadable leaves the system's.
  std::string iconFile;
};
WindowDef DefaultWindowDef();

// Whether a window system is there to connect to (DISPLAY or WAYLAND_DISPLAY).
bool HasDisplay();

class DesktopWindow {
 public:
  // Opens the window and its GL context and makes the context current; an error says why not.
  static Result<std::unique_ptr<DesktopWindow>> Open(const WindowDef& def);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Takes every pending event: pointer events go to `input` (or, while `overlayActive` says an
  // overlay covers the screen, presses go to `overlayPress` in pixels); Escape becomes the back
  // key of `input`, unless the overlay covers the game. Returns false once the player closed the
  // window.
  bool PumpEvents(Input& input, const std::function<bool()>& overlayActive = {},
                  const std::function<void(glm::vec2)>& overlayPress = {});
  // Enter or Space while the overlay covers the screen (PointerRouter::SetOverlayChoose).
  void SetOverlayChoose(std::function<void()> choose);
  glm::ivec2 drawableSize() const;
  glm::ivec2 windowSize() const;
  void Swap();
  // Returns once an event is pending or after `seconds`; the event stays for PumpEvents.
  void WaitForEvents(double seconds);
  bool vsync() const { return vsync_; }
  // The X11 window id, for tools that drive the window from outside (0 elsewhere).
  unsigned long nativeId() const;

 private:
  DesktopWindow() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool vsync_ = false;
};

// Real frame time from a steady clock, capped so a stall (a dragged window, a debugger) does not
// throw the physics forward by seconds.
class FrameClock {
 public:
  static constexpr float kMaxFrameTime = 0.1f;
  FrameClock();
  // Seconds since the last Tick (the first Tick counts from construction), at most kMaxFrameTime.
  float Tick();
  // Seconds since construction.
  double Now() const;

 private:
  double start_;
  double last_;
};

struct DesktopRunDef {
  // Stop after this many frames; negative runs until the player quits.
  int frames = -1;
  // Step with the runtime's fixed frame time instead of the clock, so a run repeats exactly.
  bool fixedStep = false;
  // Keep to the scene's target frame rate when vsync does not already (benchmarks turn it off),
  // and wait for input while the scene is still (not with fixedStep, whose runs must repeat).
  bool paced = true;
  // Called after every drawn frame, with the frame number from 1.
  std::function<void(int)> afterFrame;
  // What to draw above the scene this frame (the ad overlay), and where its presses go.
  std::function<const gl::ScreenOverlay*()> overlay;
  std::function<void(glm::vec2)> overlayPress;
};

// Gives the memory freed while loading back to the system. The stores and the scene load on
// another thread while the window opens; nothing reuses that thread's heap afterwards, and the
// scene file's parse tree, several megabytes, would otherwise stay resident. Called on that
// thread as soon as the load is done, before the first frame's own allocations pile on top.
void ReleaseStartupMemory();

// Steps and draws until the player quits or the frames are done; returns the frames run.
int RunDesktop(Runtime& runtime, DesktopWindow& window, gl::Renderer& renderer, const DesktopRunDef& def);

}  // namespace rp
