#pragma once
// The owner of the game's three ad units: it creates them once, paces the interstitials on the
// real-time clock and turns the network's reward event into the caller's completion action.
// Its handlers run on the ad network's thread; the completion action is handed to the main
// thread before it runs. Everything else is main thread only.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "plugins/ads/ad_request.h"
#include "plugins/ads/ad_sdk.h"
#include "plugins/ads/banner_view.h"
#include "plugins/ads/interstitial_ad.h"
#include "plugins/ads/rewarded_ad.h"

namespace game::AdBroker {

// Minimum number of seconds between two shown interstitials.
extern float timeToShowAds;
// Real-time clock reading of the last shown interstitial; initIIAd sets it to the clock - 59.
extern float timer;
extern std::unique_ptr<rp::ads::InterstitialAd> interstitial;
// Built for the interstitial; also every later load of the rewarded unit.
extern std::optional<rp::ads::AdRequest> request;
extern int isload;
extern std::unique_ptr<rp::ads::BannerView> bannerView;
extern std::unique_ptr<rp::ads::RewardedAd> rewardedAd;
// The banner's load and the rewarded unit's first load.
extern std::optional<rp::ads::AdRequest> m_request;
// Configuration: the scene's Ads component hands its identifiers over before it calls initIIAd.
extern std::string bannerUnitId;
extern std::string interstitialUnitId;
extern std::string rewardedUnitId;

// Creates the units on first call; later calls return at once.
void initIIAd();
// Shows a loaded interstitial when more than timeToShowAds seconds passed since the last one,
// and asks for the next load whenever the pacing lets the call through.
void showIIAd();
// Shows a loaded rewarded video (or logs that none is loaded) and asks for the next load.
void rewardedAdIIAd();
bool rewardedAdLoad();

void HandleOnAdLoaded(const rp::ads::AdEventSender& sender, const rp::ads::AdEventArgs& args);
void HandleRewardedAdLoaded(const rp::ads::AdEventSender& sender, const rp::ads::AdEventArgs& args);
void HandleRewardedAdFailedToLoad(const rp::ads::AdEventSender& sender, const rp::ads::AdErrorEventArgs& args);
void HandleRewardedAdOpening(const rp::ads::AdEventSender& sender, const rp::ads::AdEventArgs& args);
void HandleRewardedAdFailedToShow(const rp::ads::AdEventSender& sender, const rp::ads::AdErrorEventArgs& args);
void HandleRewardedAdClosed(const rp::ads::AdEventSender& sender, const rp::ads::AdEventArgs& args);
void HandleUserEarnedReward(const rp::ads::AdEventSender& sender, const rp::ads::Reward& args);

// The ad network the units are made from: one per run. initIIAd makes one from `networkConfig`
// when none was handed over; tests and the desktop player hand over their own (with a presenter
// of their choice) before the first initIIAd.
extern rp::ads::AdSdkConfig networkConfig;
void UseNetwork(std::shared_ptr<rp::ads::AdSdk> network);
// Null until initIIAd ran or a network was handed over.
rp::ads::AdSdk* Network();

// Back to the state before initialisation: units and network released, fields at their
// static values. Main thread; waits for a handler that is running on the ad thread.
void Reset();

}  // namespace game::AdBroker
