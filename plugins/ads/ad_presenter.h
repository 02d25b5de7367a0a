#pragma once
// How a shown ad reaches the screen. The desktop draws a full-screen overlay with a countdown
// and a close control; headless runs and tests use the automatic presenter.
#include <functional>
#include <optional>
#include <string_view>

namespace rp::ads {

class Scheduler;

enum class AdKind { Banner, Interstitial, Rewarded };
std::string_view AdKindName(AdKind kind);

struct AdSize {
  int width = 320;
  int height = 50;
  // The network's standard phone banner.
  static AdSize Banner() { return {320, 50}; }
  friend bool operator==(const AdSize&, const AdSize&) = default;
};

enum class AdPosition { Top, Bottom };

class AdPresenter {
 public:
  virtual ~AdPresenter() = default;
  // Ad thread, once per shown full-screen ad. `close` ends the ad; it may be called from any
  // thread, and only its first call counts. Closing before `countdownSeconds` have passed
  // gives a rewarded ad no reward.
  virtual void Present(AdKind kind, double countdownSeconds, std::function<void()> close) = 0;
  // Ad thread, after the closed event of an ad given to Present.
  virtual void Dismissed(AdKind /*kind*/) {}
  // Ad thread, when a banner has loaded or been shown or hidden.
  virtual void BannerChanged(AdSize /*size*/, AdPosition /*position*/, bool /*visible*/) {}
};

// Closes every full-screen ad by itself, on the ad thread: when its countdown ends, or after
// a fixed time when one is given (shorter than the countdown to stand for a player who quits).
class AutomaticPresenter final : public AdPresenter {
 public:
  AutomaticPresenter(Scheduler& scheduler, std::optional<double> closeAfterSeconds);
  void Present(AdKind kind, double countdownSeconds, std::function<void()> close) override;

 private:
  Scheduler& scheduler_;
  std::optional<double> closeAfterSeconds_;
};

}  // namespace rp::ads
