#pragma once
// The shared inside of one ad unit: its load and show state and its events. Tasks on the ad
// thread hold it, so a unit destroyed mid-load only stops its events.
#include <memory>
#include <mutex>
#include <string>

#include "plugins/ads/ad_event.h"
#include "plugins/ads/ad_request.h"
#include "plugins/ads/ad_sdk.h"

namespace rp::ads::detail {

class AdUnitState : public std::enable_shared_from_this<AdUnitState> {
 public:
  AdUnitState(std::weak_ptr<SdkCore> core, AdKind kind, std::string unitId);

  void LoadAd(const AdRequest& request);
  bool IsLoaded() const;
  void Show();
  // Stops every later event; waits for one being raised on another thread.
  void Detach();

  // Banners only: whether the loaded banner is on screen.
  void SetBannerVisible(bool visible);

  const AdKind kind;
  const std::string unitId;
  AdEvent<AdEventArgs> onAdLoaded;
  AdEvent<AdErrorEventArgs> onAdFailedToLoad;
  AdEvent<AdEventArgs> onAdOpening;
  AdEvent<AdErrorEventArgs> onAdFailedToShow;
  AdEvent<AdEventArgs> onAdClosed;
  AdEvent<Reward> onUserEarnedReward;
  AdSize bannerSize;
  AdPosition bannerPosition = AdPosition::Bottom;

 private:
  void FinishLoad(bool filled);
  void Open(std::uint64_t showId);
  void EarnReward(std::uint64_t showId);
  void Close(std::uint64_t showId);
  void FailShow(std::string message);
  double Countdown(const SdkCore& core) const;
  AdEventSender Sender() const { return {kind, unitId}; }

  std::weak_ptr<SdkCore> core_;
  // Held by every task of this unit while it runs, and by Detach; recursive so a handler may
  // destroy its own unit.
  mutable std::recursive_mutex raising_;
  bool detached_ = false;

  mutable std::mutex mutex_;
  bool loaded_ = false;
  bool showing_ = false;
  bool bannerVisible_ = true;
  std::uint64_t showId_ = 0;
  bool rewarded_ = false;
  SdkClock::time_point countdownEnd_{};
  Scheduler::TaskId countdownTask_ = 0;
};

}  // namespace rp::ads::detail
