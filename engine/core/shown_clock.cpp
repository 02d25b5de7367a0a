#include "engine/core/shown_clock.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

// clang-format off
// A page that is frozen fires no event a page can rely on, and runs no timer: a beat four times a
// second that finds a longer gap counts only the first second of it. Under node (the headless
// tests) there is no page to hide: the clock is the monotonic one.
EM_JS(double, rp_shown_ms, (), {
  if (typeof document === "undefined") return performance.now();
  var c = Module["shownClock"];
  if (!c) {
    c = Module["shownClock"] = { total: 0, last: performance.now(), shown: !document.hidden };
    c.advance = function() {
      var now = performance.now();
      if (c.shown) c.total += Math.min(now - c.last, 1000);
      c.last = now;
    };
    document.addEventListener("visibilitychange", function() {
      c.advance();
      c.shown = !document.hidden;
    });
    setInterval(c.advance, 250);
  }
  c.advance();
  return c.total;
});
// clang-format on

namespace rp {
double ShownSeconds() { return rp_shown_ms() / 1000.0; }
}  // namespace rp
#else
#include <chrono>

namespace rp {
double ShownSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace rp
#endif
