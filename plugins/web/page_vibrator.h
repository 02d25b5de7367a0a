#pragma once
// The browser's vibrator (navigator.vibrate): the haptics' backend in the web build. Phones that
// have one buzz; browsers and devices without one take nothing, silently. There is no amplitude:
// a pulse is only its duration. Main thread only.
#include <cstdint>
#include <vector>

namespace rp::web {

class PageVibrator {
 public:
  virtual ~PageVibrator() = default;
  // Whether the page can ask for vibration at all.
  virtual bool Present() const = 0;
  // Alternating on and off durations in milliseconds, on first (the browser's order).
  virtual void Vibrate(const std::vector<std::int64_t>& onOff) = 0;
  virtual void Cancel() = 0;
};

// The installed vibrator: the page's in the web build; none elsewhere (Present() is false).
PageVibrator& Vibrator();
// Installs another (a test's recording double); null restores the platform's own.
void SetVibrator(PageVibrator* vibrator);

}  // namespace rp::web
