// The network raises its events on its own thread while the main thread runs frames; the
// game's actions cross over through the main-thread queue and run only there.
#include <gtest/gtest.h>

#include "engine/core/main_thread.h"
#include "plugins/ads/ad_sdk.h"
#include "plugins/ads/rewarded_ad.h"

namespace rp::ads {
namespace {

TEST(AdThreads, RewardActionsRunOnTheMainThread) {
  SetMainThreadId(std::this_thread::get_id());
  AdSdkConfig config;
  config.loadLatency = std::chrono::milliseconds(2);
  config.rewardedCountdownSeconds = 0.005;
  config.fillRate = 0.7;
  AdSdk sdk(config);
  RewardedAd ad(sdk, "rewarded-unit");
  AdRequest request = AdRequest::Builder().Build();

  // Main-thread state, deliberately plain: a write from the ad thread would be a race.
  int rewards = 0;
  int closes = 0;
  int offMain = 0;
  bool wantShow = false;

  ad.OnAdLoaded().Subscribe([&] { MainThread().Post([&] { wantShow = true; }); });
  ad.OnAdFailedToLoad().Subscribe([&](const AdErrorEventArgs&) { ad.LoadAd(request); });
  ad.OnUserEarnedReward().Subscribe([&](const Reward&) {
    MainThread().Post([&] {
      if (!IsMainThread()) ++offMain;
      ++rewards;
    });
  });
  ad.OnAdClosed().Subscribe([&] {
    ad.LoadAd(request);
    MainThread().Post([&] { ++closes; });
  });

  ad.LoadAd(request);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (rewards < 20 && std::chrono::steady_clock::now() < deadline) {
    MainThread().Drain();
    if (wantShow && ad.IsLoaded()) {
      wantShow = false;
      ad.Show();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(rewards, 20);
  EXPECT_EQ(offMain, 0);
  ASSERT_TRUE(sdk.WaitIdle());
  MainThread().Drain();
  EXPECT_GE(closes, 20);
}

}  // namespace
}  // namespace rp::ads
