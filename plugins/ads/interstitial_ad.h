#pragma once
// A full-screen ad between two moments of play; one loaded ad is used up by each Show.
#include <memory>
#include <string>

#include "plugins/ads/ad_unit_state.h"

namespace rp::ads {

class InterstitialAd {
 public:
  InterstitialAd(AdSdk& sdk, std::string unitId);
  ~InterstitialAd();
  InterstitialAd(const InterstitialAd&) = delete;
  InterstitialAd& operator=(const InterstitialAd&) = delete;

  // Completes later on the ad thread with OnAdLoaded or OnAdFailedToLoad.
  void LoadAd(const AdRequest& request) { state_->LoadAd(request); }
  // True only while a loaded ad that has not been shown is held.
  bool IsLoaded() const { return state_->IsLoaded(); }
  // Without a loaded ad raises OnAdFailedToShow; otherwise OnAdOpening, then OnAdClosed.
  void Show() { state_->Show(); }
  const std::string& UnitId() const { return state_->unitId; }

  AdEvent<AdEventArgs>& OnAdLoaded() { return state_->onAdLoaded; }
  AdEvent<AdErrorEventArgs>& OnAdFailedToLoad() { return state_->onAdFailedToLoad; }
  AdEvent<AdEventArgs>& OnAdOpening() { return state_->onAdOpening; }
  AdEvent<AdErrorEventArgs>& OnAdFailedToShow() { return state_->onAdFailedToShow; }
  AdEvent<AdEventArgs>& OnAdClosed() { return state_->onAdClosed; }

 private:
  std::shared_ptr<detail::AdUnitState> state_;
};

}  // namespace rp::ads
