#pragma once
// A banner unit: loads once it is asked to and stays on screen at its anchor until hidden.
#include <memory>
#include <string>

#include "plugins/ads/ad_unit_state.h"

namespace rp::ads {

class BannerView {
 public:
  BannerView(AdSdk& sdk, std::string unitId, AdSize size, AdPosition position);
  ~BannerView();
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  void LoadAd(const AdRequest& request) { state_->LoadAd(request); }
  bool IsLoaded() const { return state_->IsLoaded(); }
  void Show() { state_->SetBannerVisible(true); }
  void Hide() { state_->SetBannerVisible(false); }

  const std::string& UnitId() const { return state_->unitId; }
  AdSize Size() const { return state_->bannerSize; }
  AdPosition Position() const { return state_->bannerPosition; }

  AdEvent<AdEventArgs>& OnAdLoaded() { return state_->onAdLoaded; }
  AdEvent<AdErrorEventArgs>& OnAdFailedToLoad() { return state_->onAdFailedToLoad; }

 private:
  std::shared_ptr<detail::AdUnitState> state_;
};

}  // namespace rp::ads
