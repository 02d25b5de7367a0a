#pragma once
// A full-screen video that pays the player once it has run to the end of its countdown:
// OnUserEarnedReward comes before OnAdClosed, and a close before the end pays nothing.
#include <memory>
#include <string>

#include "plugins/ads/ad_unit_state.h"

namespace rp::ads {

class RewardedAd {
 public:
  RewardedAd(AdSdk& sdk, std::string unitId);
  ~RewardedAd();
  RewardedAd(const RewardedAd&) = delete;
  RewardedAd& operator=(const RewardedAd&) = delete;

  void LoadAd(const AdRequest& request) { state_->LoadAd(request); }
  bool IsLoaded() const { return state_->IsLoaded(); }
  void Show() { state_->Show(); }
  const std::string& UnitId() const { return state_->unitId; }

  AdEvent<AdEventArgs>& OnAdLoaded() { return state_->onAdLoaded; }
  AdEvent<AdErrorEventArgs>& OnAdFailedToLoad() { return state_->onAdFailedToLoad; }
  AdEvent<AdEventArgs>& OnAdOpening() { return state_->onAdOpening; }
  AdEvent<AdErrorEventArgs>& OnAdFailedToShow() { return state_->onAdFailedToShow; }
  AdEvent<AdEventArgs>& OnAdClosed() { return state_->onAdClosed; }
  AdEvent<Reward>& OnUserEarnedReward() { return state_->onUserEarnedReward; }

 private:
  std::shared_ptr<detail::AdUnitState> state_;
};

}  // namespace rp::ads
