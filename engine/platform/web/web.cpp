#include "engine/platform/web/web.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/shown_clock.h"
#include "engine/input/input.h"
#include "engine/platform/frame_pacing.h"
#include "engine/platform/pointer_router.h"
#include "engine/platform/runtime.h"
#include "engine/render/gl/renderer.h"

// clang-format off
// The page's safe-area insets in CSS pixels (left, bottom, right, top), from a probe element the
// page keeps with env(safe-area-inset-*) as its padding; zeros without one.
EM_JS(void, rp_safe_insets, (float* out), {
  var probe = document.getElementById("safe-area");
  var v = [0, 0, 0, 0];
  if (probe) {
    var st = getComputedStyle(probe);
    v = [st.paddingLeft, st.paddingBottom, st.paddingRight, st.paddingTop].map(function(x) { return parseFloat(x) || 0; });
  }
  for (var i = 0; i < 4; i++) HEAPF32[(out >> 2) + i] = v[i];
});
// Whether an element of the page other than the canvas has the keyboard's focus (a control of
// the page's own, which takes its keys as the browser gives them).
EM_JS(int, rp_focus_elsewhere, (), {
  var a = document.activeElement;
  return a && a !== document.body && a !== document.documentElement && a.tagName !== "CANVAS" ? 1 : 0;
});
// clang-format on

namespace rp {

namespace {
// Mouse events this soon after a touch event are the browser's copies of the touch.
constexpr double kMouseAfterTouchMs = 1000;
// ...and this near to it, in CSS pixels.
constexpr float kMouseCopySlack = 24;
// A stalled tab (in the background, under a debugger) must not throw the physics forward.
constexpr float kMaxFrameTime = 0.1f;
}  // namespace

double WebNow() { return emscripten_get_now() / 1000.0; }

namespace {
WebFrameTimes frameTimes;
// An average over about the last thirty frames.
void Average(double& into, double ms) { into += (ms - into) / 30.0; }
}  // namespace

WebFrameTimes LastFrameTimes() { return frameTimes; }

struct WebCanvas::Impl {
  std::string selector;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  PointerRouter router;
  std::vector<PointerEvent> staged;
  double lastTouchMs = -1e9;
  glm::vec2 lastTouchAt{-1e9f};
  glm::vec2 page{1, 1};
  glm::ivec2 drawable{1, 1};
  double ratio = 1;

  static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto* d = static_cast<Impl*>(user);
    d->lastTouchMs = emscripten_get_now();
    if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) {
      // The browser took the touches over: whatever was held is let go without a release. The
      // event cannot be cancelled, so it is left to the browser.
      d->staged.push_back({PointerEvent::Kind::FocusLost});
      return EM_FALSE;
    }
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      if (!t.isChanged) continue;
      d->lastTouchAt = glm::vec2(float(t.clientX), float(t.clientY));
      PointerEvent p;
      p.kind = type == EMSCRIPTEN_EVENT_TOUCHSTART ? PointerEvent::Kind::FingerDown
               : type == EMSCRIPTEN_EVENT_TOUCHEND ? PointerEvent::Kind::FingerUp
                                                   : PointerEvent::Kind::FingerMove;
      p.position = glm::vec2(float(t.clientX), float(t.clientY)) / d->page;
      p.finger = t.identifier;
      d->staged.push_back(p);
    }
    // Handled: no scrolling, no zoom, and no mouse events made up from the touch.
    return EM_TRUE;
  }

  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto* d = static_cast<Impl*>(user);
    PointerEvent p;
    p.kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? PointerEvent::Kind::MouseDown
             : type == EMSCRIPTEN_EVENT_MOUSEUP ? PointerEvent::Kind::MouseUp
                                                : PointerEvent::Kind::MouseMove;
    p.position = {float(e->clientX), float(e->clientY)};
    p.button = e->button + 1;  // the page numbers the left button 0
    // A browser's copy of a touch comes soon after it and where it was; a real mouse (a tablet
    // with both, a laptop's touch screen) is taken at once anywhere else.
    glm::vec2 at(float(e->clientX), float(e->clientY));
    p.synthesized = emscripten_get_now() - d->lastTouchMs < kMouseAfterTouchMs &&
                    glm::length(at - d->lastTouchAt) < kMouseCopySlack;
    d->staged.push_back(p);
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
  }

  // The page counts the wheel in pixels (a notch is about a hundred), lines or pages, downwards.
  static EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void* user) {
    PointerEvent p;
    p.kind = PointerEvent::Kind::Wheel;
    double notches = e->deltaMode == DOM_DELTA_PIXEL ? e->deltaY / 100.0 : e->deltaMode == DOM_DELTA_LINE ? e->deltaY / 3.0 : e->deltaY * 3.0;
    p.wheel = float(-notches);
    static_cast<Impl*>(user)->staged.push_back(p);
    return EM_TRUE;
  }

  // Escape is the phone's back key, as on the desktop: the game decides what it closes. The
  // game's other keys are taken from the browser (no scrolling, no moving the page's focus) while
  // the page's focus is on the canvas or nowhere; their lifts are always taken, so none stays held.
  static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    auto* d = static_cast<Impl*>(user);
    bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (std::string_view(e->key) == "Escape") {
      if (!down || e->repeat) return EM_FALSE;
      d->staged.push_back({PointerEvent::Kind::Back});
      return EM_TRUE;
    }
    auto key = KeyOfCode(e->code);
    if (!key || e->ctrlKey || e->altKey || e->metaKey) return EM_FALSE;
    if (down && rp_focus_elsewhere()) return EM_FALSE;
    PointerEvent p;
    p.kind = down ? PointerEvent::Kind::KeyDown : PointerEvent::Kind::KeyUp;
    p.key = *key;
    p.shift = e->shiftKey;
    p.repeat = e->repeat;
    d->staged.push_back(p);
    return EM_TRUE;
  }

  // The game's keys by the page's names for where they sit; the keypad's digits and Enter count
  // as the row's.
  static std::optional<Key> KeyOfCode(std::string_view code) {
    if (code == "ArrowLeft") return Key::Left;
    if (code == "ArrowRight") return Key::Right;
    if (code == "ArrowUp") return Key::Up;
    if (code == "ArrowDown") return Key::Down;
    if (code == "Enter" || code == "NumpadEnter") return Key::Enter;
    if (code == "Space") return Key::Space;
    if (code == "Tab") return Key::Tab;
    for (std::string_view prefix : {"Digit", "Numpad"})
      if (code.size() == prefix.size() + 1 && code.substr(0, prefix.size()) == prefix && code.back() >= '0' && code.back() <= '9')
        return Key(int(Key::Digit0) + (code.back() - '0'));
    return std::nullopt;
  }

  static EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* user) {
    static_cast<Impl*>(user)->staged.push_back({PointerEvent::Kind::FocusLost});
    return EM_FALSE;
  }

  static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    if (e->hidden) static_cast<Impl*>(user)->staged.push_back({PointerEvent::Kind::FocusLost});
    return EM_FALSE;
  }
};

Result<std::unique_ptr<WebCanvas>> WebCanvas::Open(const std::string& selector) {
  std::unique_ptr<WebCanvas> c(new WebCanvas());
  c->impl_ = std::make_unique<Impl>();
  Impl& d = *c->impl_;
  d.selector = selector;
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  // The renderer draws into its own targets and smooths edges itself.
  attrs.antialias = EM_FALSE;
  attrs.depth = EM_FALSE;
  attrs.stencil = EM_FALSE;
  attrs.alpha = EM_FALSE;
  // Kept, so a test or a screenshot can read what was drawn after the frame.
  attrs.preserveDrawingBuffer = EM_FALSE;
  attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  // WebGL 2 itself has all the renderer draws with; turning every extension on at start costs a
  // round trip to the GPU process for each of them (about a tenth of a slow phone's start).
  attrs.enableExtensionsByDefault = EM_FALSE;
  d.context = emscripten_webgl_create_context(selector.c_str(), &attrs);
  if (d.context <= 0) return Error{"this browser gives the page no WebGL 2 context"};
  emscripten_webgl_make_context_current(d.context);
  c->FollowPageSize();

  const char* target = selector.c_str();
  emscripten_set_touchstart_callback(target, &d, EM_FALSE, &Impl::OnTouch);
  emscripten_set_touchmove_callback(target, &d, EM_FALSE, &Impl::OnTouch);
  emscripten_set_touchend_callback(target, &d, EM_FALSE, &Impl::OnTouch);
  emscripten_set_touchcancel_callback(target, &d, EM_FALSE, &Impl::OnTouch);
  emscripten_set_mousedown_callback(target, &d, EM_FALSE, &Impl::OnMouse);
  // Moves and releases outside the canvas still belong to a press that began on it.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &d, EM_FALSE, &Impl::OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &d, EM_FALSE, &Impl::OnMouse);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &d, EM_FALSE, &Impl::OnBlur);
  emscripten_set_visibilitychange_callback(&d, EM_FALSE, &Impl::OnVisibility);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &d, EM_FALSE, &Impl::OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &d, EM_FALSE, &Impl::OnKey);
  emscripten_set_wheel_callback(target, &d, EM_FALSE, &Impl::OnWheel);
  return c;
}

WebCanvas::~WebCanvas() {
  const char* target = impl_->selector.c_str();
  emscripten_set_touchstart_callback(target, nullptr, EM_FALSE, nullptr);
  emscripten_set_touchmove_callback(target, nullptr, EM_FALSE, nullptr);
  emscripten_set_touchend_callback(target, nullptr, EM_FALSE, nullptr);
  emscripten_set_touchcancel_callback(target, nullptr, EM_FALSE, nullptr);
  emscripten_set_mousedown_callback(target, nullptr, EM_FALSE, nullptr);
  emscripten_set_wheel_callback(target, nullptr, EM_FALSE, nullptr);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
  if (impl_->context > 0) emscripten_webgl_destroy_context(impl_->context);
}

bool WebCanvas::FollowPageSize() {
  Impl& d = *impl_;
  double w = 0, h = 0;
  emscripten_get_element_css_size(d.selector.c_str(), &w, &h);
  d.ratio = std::max(emscripten_get_device_pixel_ratio(), 0.5);
  d.page = glm::max(glm::vec2(float(w), float(h)), glm::vec2(1));
  glm::ivec2 want(std::max(1, int(std::lround(w * d.ratio))), std::max(1, int(std::lround(h * d.ratio))));
  bool changed = want != d.drawable;
  if (changed) {
    emscripten_set_canvas_element_size(d.selector.c_str(), want.x, want.y);
    d.drawable = want;
  }
  d.router.SetSizes(d.page, glm::vec2(d.drawable));
  return changed;
}

void WebCanvas::SetOverlayChoose(std::function<void()> choose) { impl_->router.SetOverlayChoose(std::move(choose)); }

bool WebCanvas::HasEvents() const { return !impl_->staged.empty(); }

glm::ivec2 WebCanvas::drawableSize() const { return impl_->drawable; }
glm::vec2 WebCanvas::pageSize() const { return impl_->page; }
double WebCanvas::pixelRatio() const { return impl_->ratio; }

void WebCanvas::PumpEvents(Input& input, const std::function<bool()>& overlayActive,
                           const std::function<void(glm::vec2)>& overlayPress) {
  Impl& d = *impl_;
  std::vector<PointerEvent> events;
  events.swap(d.staged);
  for (const PointerEvent& p : events) {
    d.router.RouteUnlessCovered(p, input, overlayActive && overlayActive(), overlayPress);
  }
}

namespace {

struct WebLoop {
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<WebCanvas> canvas;
  std::unique_ptr<gl::Renderer> renderer;
  WebRunDef def;
  double last = 0;
  int frames = 0;

  static void Frame(void* user) {
    auto& l = *static_cast<WebLoop*>(user);
    Runtime& rt = *l.runtime;
    bool resized = l.canvas->FollowPageSize();
    double now = WebNow();
    // The desktop's rule: while nothing moves the picture stands, until input or a few times a second.
    if (!FrameDue(rt.scene().time(), now - l.last, resized || l.canvas->HasEvents())) return;
    auto overlayActive = [&] {
      const gl::ScreenOverlay* o = l.def.overlay ? l.def.overlay() : nullptr;
      return o && o->modal;
    };
    l.canvas->PumpEvents(rt.input(), overlayActive, l.def.overlayPress);
    glm::ivec2 px = l.canvas->drawableSize();
    rt.screen().SetSize(glm::vec2(px));
    rt.screen().SetPixelsPerPoint(float(l.canvas->pixelRatio()));
    // Reading the insets makes the browser work out the page's style: only when the page changed
    // size, and once a second in case the browser moved its bars without a resize.
    if (resized || l.frames % 60 == 0) {
      float in[4];
      rp_safe_insets(in);
      float r = float(l.canvas->pixelRatio());
      rt.screen().SetSafeInsets({in[0] * r, in[1] * r, in[2] * r, in[3] * r});
    }
    float dt = l.def.fixedStep > 0 ? l.def.fixedStep : static_cast<float>(std::min(now - l.last, double(kMaxFrameTime)));
    l.last = now;
    double t0 = emscripten_get_now();
    rt.Step(dt);
    ++l.frames;
    double t1 = emscripten_get_now();
    const gl::ScreenOverlay* overlay = l.def.overlay ? l.def.overlay() : nullptr;
    l.renderer->Draw(rt.scene(), px, overlay);
    double t2 = emscripten_get_now();
    Average(frameTimes.stepMs, t1 - t0);
    Average(frameTimes.drawMs, t2 - t1);
    if (l.def.fixedStep > 0)
      EM_ASM({
        var a = Module["frameWork"] || (Module["frameWork"] = []);
        a.push($0);
        if (a.length > 4000) a.splice(0, 2000);
      }, t2 - t0);
    if (l.def.afterFrame) l.def.afterFrame(l.frames);
  }
};

}  // namespace

void RunWeb(std::unique_ptr<Runtime> runtime, std::unique_ptr<WebCanvas> canvas, std::unique_ptr<gl::Renderer> renderer,
            WebRunDef def) {
  auto* loop = new WebLoop{std::move(runtime), std::move(canvas), std::move(renderer), std::move(def)};
  // The game's real-time clock is the page's shown time, so interstitial pacing sees the seconds
  // the player saw, and none of a hidden or frozen page.
  loop->runtime->scene().time().realtimeClock = [] { return ShownSeconds(); };
  loop->last = WebNow() - 1.0 / 60;
  loop->runtime->input().SetQuitAvailable(false);
  loop->runtime->screen().SetTurnsInHand(true);
  // 0 frames a second: the browser's animation frames, at the display's rate.
  emscripten_set_main_loop_arg(&WebLoop::Frame, loop, 0, EM_FALSE);
}

}  // namespace rp
