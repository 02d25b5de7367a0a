#include "game/ads/ad_broker.h"

#include <mutex>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/scene.h"
#include "game/ads/ads_manager.h"

namespace game::AdBroker {

namespace {
// Defined before the units so that, at exit, the units let go of their network before it stops.
std::shared_ptr<rp::ads::AdSdk> network;
// Held by the handlers on the ad thread while they use a unit, and by Reset while it takes the
// units away, so the two never touch the same field at once.
std::mutex unitsMutex;

float RealtimeNow() {
  rp::Scene* scene = rp::Scene::Current();
  return scene ? static_cast<float>(scene->time().realtimeSinceStartup()) : 0.0f;
}

void LoadRewarded(const std::optional<rp::ads::AdRequest>& with) {
  std::lock_guard lock(unitsMutex);
  if (rewardedAd && with) rewardedAd->LoadAd(*with);
}
}  // namespace

float timeToShowAds = 60.0f;
float timer = 0;
std::unique_ptr<rp::ads::InterstitialAd> interstitial;
std::optional<rp::ads::AdRequest> request;
int isload = 0;
std::unique_ptr<rp::ads::BannerView> bannerView;
std::unique_ptr<rp::ads::RewardedAd> rewardedAd;
std::optional<rp::ads::AdRequest> m_request;
std::string bannerUnitId;
std::string interstitialUnitId;
std::string rewardedUnitId;
rp::ads::AdSdkConfig networkConfig;

void UseNetwork(std::shared_ptr<rp::ads::AdSdk> net) { network = std::move(net); }
rp::ads::AdSdk* Network() { return network.get(); }

void initIIAd() {
  if (isload != 0) return;
  if (!network) network = std::make_shared<rp::ads::AdSdk>(networkConfig);
  rp::ads::AdSdk& net = *network;

  {
    std::lock_guard lock(unitsMutex);
    bannerView = std::make_unique<rp::ads::BannerView>(net, bannerUnitId, rp::ads::AdSize::Banner(),
                                                       rp::ads::AdPosition::Bottom);
    m_request = rp::ads::AdRequest::Builder().Build();
    bannerView->LoadAd(*m_request);

    interstitial = std::make_unique<rp::ads::InterstitialAd>(net, interstitialUnitId);
    request = rp::ads::AdRequest::Builder().Build();
    interstitial->LoadAd(*request);
    interstitial->OnAdLoaded().Subscribe(&HandleOnAdLoaded);

    isload = 1;
    timer = RealtimeNow() - 59;

    rewardedAd = std::make_unique<rp::ads::RewardedAd>(net, rewardedUnitId);
    rewardedAd->LoadAd(*m_request);
  }
  rewardedAd->OnAdLoaded().Subscribe(&HandleRewardedAdLoaded);
  rewardedAd->OnAdFailedToLoad().Subscribe(&HandleRewardedAdFailedToLoad);
  rewardedAd->OnAdOpening().Subscribe(&HandleRewardedAdOpening);
  rewardedAd->OnAdFailedToShow().Subscribe(&HandleRewardedAdFailedToShow);
  rewardedAd->OnUserEarnedReward().Subscribe(&HandleUserEarnedReward);
  rewardedAd->OnAdClosed().Subscribe(&HandleRewardedAdClosed);
}

void showIIAd() {
  float now = RealtimeNow();
  if (now - timer <= timeToShowAds) return;
  // Before initialisation there is no unit: nothing is loaded and nothing can be asked for.
  if (!interstitial) return;
  if (interstitial->IsLoaded()) {
    interstitial->Show();
    timer = RealtimeNow();
  }
  interstitial->LoadAd(*request);
}

void rewardedAdIIAd() {
  rp::Log("tavlet:rewardedAdIIAd");
  if (rewardedAd && rewardedAd->IsLoaded())
    rewardedAd->Show();
  else
    rp::Log("tavlet:rewardedAdIIAd2");
  LoadRewarded(request);
}

bool rewardedAdLoad() { return rewardedAd && rewardedAd->IsLoaded(); }

void HandleOnAdLoaded(const rp::ads::AdEventSender&, const rp::ads::AdEventArgs&) {}

void HandleRewardedAdLoaded(const rp::ads::AdEventSender&, const rp::ads::AdEventArgs&) {
  rp::Log("HandleRewardedAdLoaded event received");
}

void HandleRewardedAdFailedToLoad(const rp::ads::AdEventSender&, const rp::ads::AdErrorEventArgs& args) {
  LoadRewarded(request);
  rp::Log("HandleRewardedAdFailedToLoad event received with message: " + args.message);
}

void HandleRewardedAdOpening(const rp::ads::AdEventSender&, const rp::ads::AdEventArgs&) {
  rp::MainThread().Post([] { AdsManager::rewardedShowing = true; });
  rp::Log("HandleRewardedAdOpening event received");
}

void HandleRewardedAdFailedToShow(const rp::ads::AdEventSender&, const rp::ads::AdErrorEventArgs& args) {
  rp::MainThread().Post([] { AdsManager::rewardedShowing = false; });
  rp::Log("HandleRewardedAdFailedToShow event received with message: " + args.message);
}

void HandleRewardedAdClosed(const rp::ads::AdEventSender&, const rp::ads::AdEventArgs&) {
  rp::MainThread().Post([] { AdsManager::rewardedShowing = false; });
  LoadRewarded(request);
  rp::Log("HandleRewardedAdClosed event received");
}

void HandleUserEarnedReward(const rp::ads::AdEventSender&, const rp::ads::Reward&) {
  // The action changes the UI and the stored progress, so it runs on the main thread.
  rp::MainThread().Post(&AdsManager::RewardedOK);
}

void Reset() {
  std::unique_ptr<rp::ads::InterstitialAd> oldInterstitial;
  std::unique_ptr<rp::ads::BannerView> oldBanner;
  std::unique_ptr<rp::ads::RewardedAd> oldRewarded;
  {
    std::lock_guard lock(unitsMutex);
    oldInterstitial = std::move(interstitial);
    oldBanner = std::move(bannerView);
    oldRewarded = std::move(rewardedAd);
    request.reset();
    m_request.reset();
  }
  // Outside the lock: a unit's destructor waits for its handler, which may be waiting for the lock.
  oldRewarded.reset();
  oldInterstitial.reset();
  oldBanner.reset();
  network.reset();
  timeToShowAds = 60.0f;
  timer = 0;
  isload = 0;
  bannerUnitId.clear();
  interstitialUnitId.clear();
  rewardedUnitId.clear();
  networkConfig = {};
}

}  // namespace game::AdBroker
