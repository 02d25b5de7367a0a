/*
 * Passes vibration patterns to the browser's navigator.vibrate in the web build and does nothing
 * elsewhere. Callers reach it through Vibrator(), which prefers an installed replacement over the
 * built-in object.
 */
#include "plugins/web/page_vibrator.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

// clang-format off
EM_JS(int, rp_page_can_vibrate, (), {
  return typeof navigator !== "undefined" && typeof navigator.vibrate === "function" ? 1 : 0;
});
// Durations as doubles: the page's numbers. A refused request (no user gesture yet) is ignored.
EM_JS(void, rp_page_vibrate, (const double* onOff, int count), {
  var pattern = [];
  for (var i = 0; i < count; i++) pattern.push(HEAPF64[(onOff >> 3) + i]);
  try { navigator.vibrate(pattern.length === 1 ? pattern[0] : pattern); } catch (e) {}
});
// clang-format on
#endif

namespace rp::web {

namespace {

class PlatformVibrator final : public PageVibrator {
 public:
#ifdef __EMSCRIPTEN__
  bool Present() const override { return rp_page_can_vibrate() != 0; }
  void Vibrate(const std::vector<std::int64_t>& onOff) override {
    // The script reads the pattern as 64-bit floats straight from the heap, so the integers are
    // converted first. The buffer need only last for the call, as the script copies it into an
    // array.
    std::vector<double> ms(onOff.begin(), onOff.end());
    if (!ms.empty()) rp_page_vibrate(ms.data(), static_cast<int>(ms.size()));
  }
  void Cancel() override {
    // A single duration of zero stops a running vibration.
    double none = 0;
    rp_page_vibrate(&none, 1);
  }
#else
  bool Present() const override { return false; }
  void Vibrate(const std::vector<std::int64_t>&) override {}
  void Cancel() override {}
#endif
};

PlatformVibrator platformVibrator;
// Not owned: whoever installs a vibrator keeps it alive until it is replaced.
PageVibrator* installed = nullptr;

}  // namespace

PageVibrator& Vibrator() { return installed ? *installed : platformVibrator; }
void SetVibrator(PageVibrator* vibrator) { installed = vibrator; }

}  // namespace rp::web
