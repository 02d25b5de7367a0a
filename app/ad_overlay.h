#pragma once
// How the desktop shows a full-screen ad: a dark overlay over the whole window with the ad's
// kind, a countdown and a close control in the top right corner. The ad thread hands ads in;
// the main thread draws the overlay each frame and gives it the presses it takes from the game.
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "engine/render/gl/screen_overlay.h"
#include "plugins/ads/ad_presenter.h"

namespace app {

class AdOverlay final : public rp::ads::AdPresenter {
 public:
  // `clock`: seconds on a steady clock; tests pass their own.
  explicit AdOverlay(std::function<double()> clock);

  // Ad thread.
  void Present(rp::ads::AdKind kind, double countdownSeconds, std::function<void()> close) override;
  void Dismissed(rp::ads::AdKind kind) override;

  // Main thread: this frame's overlay for a screen of `pixels`; empty while no ad shows. The close
  // control keeps clear of `insets` (pixels: left, bottom, right, top; a notch, rounded corners).
  const rp::gl::ScreenOverlay& Build(glm::vec2 pixels, glm::vec4 insets = glm::vec4(0));
  // Main thread: a press at a pixel (origin bottom left); the close control ends the ad.
  void Press(glm::vec2 pixel);
  // Main thread: the keys' choice (Enter or Space) while an ad shows: its close control.
  void Choose();
  bool showing() const;
  // Where the close control is, in pixels (origin bottom left), as last built.
  std::pair<glm::vec2, glm::vec2> closeControl() const;
  // The ad on screen: its kind and the seconds its countdown has left (0 once it ended).
  struct Status {
    rp::ads::AdKind kind;
    double left;
  };
  std::optional<Status> status() const;

 private:
  struct Shown {
    rp::ads::AdKind kind;
    double countdown;
    double start;
    std::function<void()> close;
  };
  std::function<double()> clock_;
  mutable std::mutex mutex_;
  std::optional<Shown> shown_;
  rp::gl::ScreenOverlay frame_;
  glm::vec2 closeMin_{0}, closeMax_{0};
};

}  // namespace app
