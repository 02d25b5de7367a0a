#include "game/ads/ad_broker.h"

#include <gtest/gtest.h>

#include <atomic>

#include "game/ads/ads_manager.h"
#include "tests/game/ads/ads_fixture.h"

namespace game {
namespace {

using rp::ads::AdKind;
using testing::AdsTest;
using testing::FastNetwork;

int CountPrefix(const rp::CaptureSink& log, std::string_view prefix) {
  int n = 0;
  for (const auto& line : log.Lines()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

TEST_F(AdsTest, TheSceneStartsTheServiceOnceWithItsIdentifiers) {
  StartAds();
  ASSERT_EQ(AdBroker::isload, 1);
  EXPECT_FLOAT_EQ(AdBroker::timer, 1000 - 59);
  auto* banner = AdBroker::bannerView.get();
  auto* interstitial = AdBroker::interstitial.get();
  auto* rewarded = AdBroker::rewardedAd.get();
  ASSERT_TRUE(banner && interstitial && rewarded);
  EXPECT_EQ(banner->UnitId(), "unit-banner");
  EXPECT_EQ(banner->Size(), rp::ads::AdSize::Banner());
  EXPECT_EQ(banner->Position(), rp::ads::AdPosition::Bottom);
  EXPECT_EQ(interstitial->UnitId(), "unit-interstitial");
  EXPECT_EQ(rewarded->UnitId(), "unit-rewarded");

  // OnBegin, the facade's Init and a second Ads all find the service started.
  clock = 1500;
  Step(2);
  AdsManager::Init();
  scene->CreateNode("More ads")->AddComponent<Ads>();
  EXPECT_EQ(AdBroker::bannerView.get(), banner);
  EXPECT_EQ(AdBroker::interstitial.get(), interstitial);
  EXPECT_EQ(AdBroker::rewardedAd.get(), rewarded);
  EXPECT_FLOAT_EQ(AdBroker::timer, 1000 - 59);
  ASSERT_TRUE(Idle());
  // One banner load, shown at the bottom; never hidden.
  auto banners = presenter.Banners();
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_TRUE(banners[0].visible);
  EXPECT_EQ(banners[0].position, rp::ads::AdPosition::Bottom);
  EXPECT_TRUE(AdsManager::IsRewardedReady());
  EXPECT_TRUE(log.Contains("HandleRewardedAdLoaded event received"));
}

TEST_F(AdsTest, InterstitialsArePacedOnTheRealTimeClock) {
  StartAds();  // at 1000 s, so the timer starts at 941
  ASSERT_TRUE(Idle());
  bool interstitialActionRan = false;
  struct Press {
    double at;
    size_t shownAfter;
  };
  const Press presses[] = {
      {1000.5, 0},   // half a second after start: none
      {1001.0, 0},   // exactly 60 s after the start value: none
      {1001.25, 1},  // strictly later: shown, the timer moves here
      {1030, 1},
      {1061.25, 1},  // exactly 60 s after the shown one: none
      {1061.5, 2},   // strictly later: the next one
  };
  size_t closed = 0;
  for (const Press& p : presses) {
    clock = p.at;
    AdsManager::Interstitial([&] { interstitialActionRan = true; });
    ASSERT_TRUE(Idle());
    ASSERT_EQ(Shown(AdKind::Interstitial), p.shownAfter) << "press at " << p.at;
    // The player closes each new one, and the next load comes back.
    if (p.shownAfter > closed) presenter.WaitForOverlay(++closed)();
    ASSERT_TRUE(Idle());
  }
  EXPECT_FLOAT_EQ(AdBroker::timer, 1061.5f);
  Step(2);
  EXPECT_FALSE(interstitialActionRan);
}

TEST_F(AdsTest, APaceThatFindsNoInterstitialKeepsTheTimerAndAsksForALoad) {
  // Slow enough that the press below comes before the first load is back.
  auto config = FastNetwork();
  config.loadLatency = std::chrono::milliseconds(150);
  StartAds(config);
  std::atomic<int> loads{0};
  AdBroker::interstitial->OnAdLoaded().Subscribe([&] { ++loads; });
  clock = 1005;
  AdsManager::Interstitial();  // before the first load is back
  EXPECT_FLOAT_EQ(AdBroker::timer, 941);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Shown(AdKind::Interstitial), 0u);
  EXPECT_EQ(loads.load(), 2) << "the start's load and the one the press asked for";
  // The next press tries again at once.
  AdsManager::Interstitial();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Shown(AdKind::Interstitial), 1u);
  EXPECT_FLOAT_EQ(AdBroker::timer, 1005);
}

TEST_F(AdsTest, ARewardRunsTheLatestActionOnceAndAVideoThatWasNotThereRunsNothing) {
  auto config = FastNetwork();
  config.loadLatency = std::chrono::milliseconds(150);
  config.rewardedCountdownSeconds = 0.02;
  StartAds(config);
  int a = 0, b = 0, c = 0;
  AdsManager::Rewarded([&] { ++a; });  // nothing loaded yet
  EXPECT_FALSE(AdsManager::IsRewardedReady());
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"tavlet:rewardedAdIIAd", "tavlet:rewardedAdIIAd2"}));
  ASSERT_TRUE(StepUntil([] { return AdsManager::IsRewardedReady(); }));

  AdsManager::Rewarded([&] { ++b; });
  ASSERT_TRUE(StepUntil([&] { return b == 1; }));
  presenter.WaitForOverlay(1)();
  ASSERT_TRUE(StepUntil([&] { return log.Contains("HandleRewardedAdClosed event received"); }));
  ASSERT_TRUE(StepUntil([] { return AdsManager::IsRewardedReady(); }));

  AdsManager::Rewarded([&] { ++c; });
  ASSERT_TRUE(StepUntil([&] { return c == 1; }));
  presenter.WaitForOverlay(2)();
  ASSERT_TRUE(Idle());
  Step(3);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(log.Count("HandleRewardedAdOpening event received"), 2);
  EXPECT_EQ(log.Count("HandleRewardedAdClosed event received"), 2);
}

TEST_F(AdsTest, AFailedShowOrAnEarlyCloseGivesNoReward) {
  StartAds();  // ten-second countdowns, closed by the test
  ASSERT_TRUE(StepUntil([] { return AdsManager::IsRewardedReady(); }));
  bool a = false, b = false;
  AdsManager::Rewarded([&] { a = true; });
  auto close = presenter.WaitForOverlay(1);
  ASSERT_TRUE(close);
  // The load asked for right after the show comes back while the first video is on screen.
  ASSERT_TRUE(StepUntil([] { return AdsManager::IsRewardedReady(); }));
  AdsManager::Rewarded([&] { b = true; });
  ASSERT_TRUE(StepUntil([&] {
    return log.Contains("HandleRewardedAdFailedToShow event received with message: Another ad of this unit is showing");
  }));
  close();  // long before the countdown ends
  ASSERT_TRUE(StepUntil([&] { return log.Contains("HandleRewardedAdClosed event received"); }));
  ASSERT_TRUE(Idle());
  Step(3);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
}

TEST_F(AdsTest, FailingLoadsAreRetriedAtOnceAndNeverReward) {
  auto config = FastNetwork();
  config.fillRate = 0;
  StartAds(config);
  bool ran = false;
  AdsManager::Rewarded([&] { ran = true; });
  const char* prefix = "HandleRewardedAdFailedToLoad event received with message: ";
  ASSERT_TRUE(StepUntil([&] { return CountPrefix(log, prefix) >= 4; }));
  EXPECT_TRUE(log.Contains(std::string(prefix) + "No fill: the network has no ad for unit unit-rewarded"));
  EXPECT_FALSE(AdsManager::IsRewardedReady());
  EXPECT_FALSE(ran);
}

TEST_F(AdsTest, BeforeTheServiceStartsNothingIsLoadedAndNothingBreaks) {
  bool ran = false;
  EXPECT_FALSE(AdsManager::IsRewardedReady());
  AdsManager::Interstitial();
  AdsManager::Rewarded([&] { ran = true; });
  AdsManager::HideBanner();
  Step(2);
  EXPECT_FALSE(ran);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"tavlet:rewardedAdIIAd", "tavlet:rewardedAdIIAd2"}));
  EXPECT_EQ(AdBroker::Network(), nullptr);
}

}  // namespace
}  // namespace game
