/*
 * Wraps a shared `AdUnitState` as the three public ad units, each of which detaches its state when
 * destroyed, so tasks still queued find the state alive but raise nothing.
 */
#include "plugins/ads/banner_view.h"
#include "plugins/ads/interstitial_ad.h"
#include "plugins/ads/rewarded_ad.h"

namespace rp::ads {

BannerView::BannerView(AdSdk& sdk, std::string unitId, AdSize size, AdPosition position)
    : state_(std::make_shared<detail::AdUnitState>(sdk.Core(), AdKind::Banner, std::move(unitId))) {
  // Set before any load can be queued, since tasks on the ad thread read both without taking
  // `mutex_`.
  state_->bannerSize = size;
  state_->bannerPosition = position;
}
BannerView::~BannerView() { state_->Detach(); }

InterstitialAd::InterstitialAd(AdSdk& sdk, std::string unitId)
    : state_(std::make_shared<detail::AdUnitState>(sdk.Core(), AdKind::Interstitial, std::move(unitId))) {}
InterstitialAd::~InterstitialAd() { state_->Detach(); }

RewardedAd::RewardedAd(AdSdk& sdk, std::string unitId)
    : state_(std::make_shared<detail::AdUnitState>(sdk.Core(), AdKind::Rewarded, std::move(unitId))) {}
RewardedAd::~RewardedAd() { state_->Detach(); }

}  // namespace rp::ads
