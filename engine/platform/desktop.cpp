#include "engine/platform/desktop.h"

#include <chrono>
#include <cstdlib>
#include <limits>
#include <optional>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <SDL.h>
#include <SDL_syswm.h>
#include <stb_image.h>

#include "engine/core/file_read.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/frame_pacing.h"
#include "engine/platform/pointer_router.h"
#include "engine/platform/runtime.h"
#include "engine/render/gl/renderer.h"

namespace rp {

WindowDef DefaultWindowDef() { return WindowDef{}; }

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

namespace {
void SetIcon(SDL_Window* window, const std::string& file) {
  int w = 0, h = 0, n = 0;
  auto png = ReadRegularFile(file);
  // A window system takes an icon of a few hundred pixels; a larger one is refused unread.
  if (png.ok())
    if (std::string why = gl::ImageRefused(png.value(), 1024, 512LL * 512); !why.empty()) {
      LogWarning("window icon " + file + ": " + why + "; keeping the system's");
      return;
    }
  unsigned char* pixels = nullptr;
  if (png.ok() && png.value().size() <= size_t(std::numeric_limits<int>::max()))
    pixels = stbi_load_from_memory(png.value().data(), int(png.value().size()), &w, &h, &n, 4);
  if (!pixels) {
    LogWarning("window icon " + file + " could not be read (" + (png.ok() ? stbi_failure_reason() : png.error()) +
               "); keeping the system's");
    return;
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (s) {
    SDL_SetWindowIcon(window, s);
    SDL_FreeSurface(s);
  }
  stbi_image_free(pixels);
}
// The game's keys by where they sit; the keypad's digits and Enter count as the row's.
std::optional<Key> KeyOf(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::Enter;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_0:
    case SDL_SCANCODE_KP_0: return Key::Digit0;
    default: break;
  }
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return Key(int(Key::Digit1) + (code - SDL_SCANCODE_1));
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) return Key(int(Key::Digit1) + (code - SDL_SCANCODE_KP_1));
  return std::nullopt;
}
}  // namespace

struct DesktopWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  PointerRouter router;

  ~Impl() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

Result<std::unique_ptr<DesktopWindow>> DesktopWindow::Open(const WindowDef& def) {
  if (!HasDisplay()) return Error{"no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"};
  // One press must reach the game once: no mouse events made up from touches and no touches
  // made up from the mouse (the router drops any that still come).
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Only a real window system counts: SDL would otherwise fall back to drivers that draw
  // nowhere, and the player would run on with no window.
  if (!std::getenv("SDL_VIDEODRIVER")) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland && *wayland ? "wayland,x11" : "x11");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Error{std::string("no display: ") + SDL_GetError()};
  std::unique_ptr<DesktopWindow> w(new DesktopWindow());
  w->impl_ = std::make_unique<Impl>();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The renderer draws into its own multisampled target, so the window needs no depth of its own.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (def.resizable) flags |= SDL_WINDOW_RESIZABLE;
  flags |= def.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  w->impl_->window = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, def.size.x,
                                      def.size.y, flags);
  if (!w->impl_->window) return Error{std::string("could not open a window: ") + SDL_GetError()};
  SDL_SetWindowMinimumSize(w->impl_->window, 180, 320);
  if (!def.iconFile.empty()) SetIcon(w->impl_->window, def.iconFile);
  w->impl_->context = SDL_GL_CreateContext(w->impl_->window);
  if (!w->impl_->context) return Error{std::string("no OpenGL 3.3 core context: ") + SDL_GetError()};
  SDL_GL_MakeCurrent(w->impl_->window, w->impl_->context);
  w->vsync_ = def.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!def.vsync) SDL_GL_SetSwapInterval(0);
  w->impl_->router.SetSizes(w->windowSize(), w->drawableSize());
  return w;
}

DesktopWindow::~DesktopWindow() = default;

void DesktopWindow::SetOverlayChoose(std::function<void()> choose) { impl_->router.SetOverlayChoose(std::move(choose)); }

glm::ivec2 DesktopWindow::drawableSize() const {
  int x = 0, y = 0;
  SDL_GL_GetDrawableSize(impl_->window, &x, &y);
  return {x, y};
}

glm::ivec2 DesktopWindow::windowSize() const {
  int x = 0, y = 0;
  SDL_GetWindowSize(impl_->window, &x, &y);
  return {x, y};
}

void DesktopWindow::Swap() { SDL_GL_SwapWindow(impl_->window); }

void DesktopWindow::WaitForEvents(double seconds) { SDL_WaitEventTimeout(nullptr, int(seconds * 1000)); }

unsigned long DesktopWindow::nativeId() const {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(impl_->window, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return static_cast<unsigned long>(info.info.x11.window);
#endif
  return 0;
}

bool DesktopWindow::PumpEvents(Input& input, const std::function<bool()>& overlayActive,
                               const std::function<void(glm::vec2)>& overlayPress) {
  Impl& d = *impl_;
  bool keepRunning = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    PointerEvent p;
    bool pointer = true;
    switch (e.type) {
      case SDL_QUIT:
        keepRunning = false;
        pointer = false;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Escape is the phone's back key: the game decides what it closes, and when to quit.
        if (e.key.keysym.sym == SDLK_ESCAPE) {
          p.kind = PointerEvent::Kind::Back;
          pointer = e.type == SDL_KEYDOWN && !e.key.repeat;
        } else if (auto key = KeyOf(e.key.keysym.scancode)) {
          p.kind = e.type == SDL_KEYDOWN ? PointerEvent::Kind::KeyDown : PointerEvent::Kind::KeyUp;
          p.key = *key;
          p.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
          p.repeat = e.key.repeat != 0;
        } else {
          pointer = false;
        }
        break;
      case SDL_WINDOWEVENT:
        pointer = false;
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
          d.router.SetSizes(windowSize(), drawableSize());
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          p.kind = PointerEvent::Kind::FocusLost;
          pointer = true;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        p.kind = e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::MouseDown : PointerEvent::Kind::MouseUp;
        p.position = {float(e.button.x), float(e.button.y)};
        p.button = e.button.button;
        p.synthesized = e.button.which == SDL_TOUCH_MOUSEID;
        break;
      case SDL_MOUSEMOTION:
        p.kind = PointerEvent::Kind::MouseMove;
        p.position = {float(e.motion.x), float(e.motion.y)};
        p.synthesized = e.motion.which == SDL_TOUCH_MOUSEID;
        break;
      case SDL_MOUSEWHEEL:
        p.kind = PointerEvent::Kind::Wheel;
        p.wheel = e.wheel.preciseY * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION:
        p.kind = e.type == SDL_FINGERDOWN ? PointerEvent::Kind::FingerDown
                 : e.type == SDL_FINGERUP ? PointerEvent::Kind::FingerUp
                                          : PointerEvent::Kind::FingerMove;
        p.position = {e.tfinger.x, e.tfinger.y};
        p.finger = e.tfinger.fingerId;
        p.synthesized = e.tfinger.touchId == SDL_MOUSE_TOUCHID;
        break;
      default:
        pointer = false;
    }
    if (!pointer) continue;
    d.router.RouteUnlessCovered(p, input, overlayActive && overlayActive(), overlayPress);
  }
  return keepRunning;
}

FrameClock::FrameClock() : start_(0), last_(0) {
  start_ = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  last_ = start_;
}

double FrameClock::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() - start_;
}

float FrameClock::Tick() {
  double now = Now() + start_;
  double dt = now - last_;
  last_ = now;
  return static_cast<float>(std::min(dt, double(kMaxFrameTime)));
}

void ReleaseStartupMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

int RunDesktop(Runtime& runtime, DesktopWindow& window, gl::Renderer& renderer, const DesktopRunDef& def) {
  FrameClock clock;
  Scene& scene = runtime.scene();
  // The game's real-time clock is the steady clock, so pacing that waits on it sees real time.
  scene.time().realtimeClock = [&clock] { return clock.Now(); };
  int frames = 0;
  double nextFrame = clock.Now();
  for (;;) {
    if (def.frames >= 0 && frames >= def.frames) break;
    auto overlayActive = [&] {
      const gl::ScreenOverlay* o = def.overlay ? def.overlay() : nullptr;
      return o && o->modal;
    };
    if (!window.PumpEvents(runtime.input(), overlayActive, def.overlayPress)) break;
    glm::ivec2 px = window.drawableSize();
    runtime.screen().SetSize(glm::vec2(px));
    if (glm::ivec2 pt = window.windowSize(); pt.x > 0) runtime.screen().SetPixelsPerPoint(float(px.x) / float(pt.x));
    float dt = clock.Tick();
    if (def.fixedStep) runtime.Step();
    else runtime.Step(dt);
    ++frames;
    if (runtime.input().quitRequested()) break;
    // A scene without a use for the back key (a demo) closes on it, as a phone's app would.
    if (runtime.input().backPressed() && !runtime.input().backClaimed()) break;
    const gl::ScreenOverlay* overlay = def.overlay ? def.overlay() : nullptr;
    renderer.Draw(scene, px, overlay);
    if (def.afterFrame) def.afterFrame(frames);
    window.Swap();
    if (def.paced && !def.fixedStep && scene.time().still) {
      // Nothing moves: wait for the player, drawing a few times a second in case the window needs it.
      window.WaitForEvents(FrameInterval(scene.time()));
      nextFrame = clock.Now();
    } else if (def.paced) {
      // A run of fixed steps keeps the game's rate even at rest.
      nextFrame += 1.0 / MovingFrameRate(scene.time());
      double wait = nextFrame - clock.Now();
      // A late frame starts the next one at once rather than trying to catch up; with vsync the
      // swap already waited, and only a clearly early frame (a display faster than the target) sleeps.
      if (wait > (window.vsync() ? 0.002 : 0.0))
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
      else if (wait < 0)
        nextFrame = clock.Now();
    }
  }
  return frames;
}

}  // namespace rp
