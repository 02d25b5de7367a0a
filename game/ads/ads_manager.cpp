/*
 * Forwards to AdBroker, holding one reward action in mdone that the next Rewarded call replaces.
 */
#include "game/ads/ads_manager.h"

#include "game/ads/ad_broker.h"

namespace game::AdsManager {

void Rewarded(std::function<void()> done) {
  // Set before showing, so that the reward event finds it.
  mdone = std::move(done);
  AdBroker::rewardedAdIIAd();
}

void RewardedOK() {
  if (mdone) mdone();
}

void Interstitial(std::function<void()>) { AdBroker::showIIAd(); }

bool IsRewardedReady() { return AdBroker::rewardedAdLoad(); }

void Init(rp::Component*) { AdBroker::initIIAd(); }

void HideBanner() {}

}  // namespace game::AdsManager
