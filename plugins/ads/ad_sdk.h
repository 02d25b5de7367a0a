#pragma once
// The simulated advertising network: one worker thread on which every load completes and
// every event is raised, a seeded fill rate, and the presenter that puts shown ads on screen.
// Units (BannerView, InterstitialAd, RewardedAd, VideoAdService) are made from an AdSdk; they
// keep working harmlessly (nothing loads) if it is destroyed first.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "plugins/ads/ad_event.h"
#include "plugins/ads/ad_presenter.h"
#include "plugins/ads/scheduler.h"

namespace rp::ads {

struct AdSdkConfig {
  // Time from LoadAd to its loaded or failed event.
  std::chrono::milliseconds loadLatency{300};
  // Share of loads that get an ad, 0 to 1; the draws follow `seed`.
  double fillRate = 1.0;
  std::uint32_t seed = 1;
  double interstitialCountdownSeconds = 5.0;
  double rewardedCountdownSeconds = 15.0;
  // The automatic presenter's closing time; none closes each ad when its countdown ends.
  std::optional<double> autoCloseAfterSeconds;
  Reward reward{"coins", 10};
};

namespace detail {

struct SdkCore {
  explicit SdkCore(const AdSdkConfig& cfg);
  bool DrawFill();
  AdPresenter& Presenter() const;

  const AdSdkConfig config;
  Scheduler scheduler;
  AutomaticPresenter automatic;
  std::atomic<AdPresenter*> presenter{nullptr};
  std::mutex rngMutex;
  std::mt19937 rng;
};

}  // namespace detail

class AdSdk {
 public:
  explicit AdSdk(AdSdkConfig config = {});
  ~AdSdk();
  AdSdk(const AdSdk&) = delete;
  AdSdk& operator=(const AdSdk&) = delete;

  // Any thread. Not owned; it must outlive the AdSdk or be replaced first. Null restores the
  // automatic presenter.
  void SetPresenter(AdPresenter* presenter);
  const AdSdkConfig& Config() const { return core_->config; }
  // The thread that raises every event.
  std::thread::id ThreadId() const { return core_->scheduler.ThreadId(); }
  // Not on the ad thread. Waits until no load, show or countdown is pending; false on time-out.
  bool WaitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  std::weak_ptr<detail::SdkCore> Core() const { return core_; }

 private:
  std::shared_ptr<detail::SdkCore> core_;
};

}  // namespace rp::ads
