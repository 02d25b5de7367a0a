/*
 * Drives interstitial, rewarded and banner units against an in-process AdSdk and checks the order,
 * text and thread of the events they raise. A typical test builds the sdk from Quick(), attaches
 * an EventLog, calls LoadAd and Show, and uses WaitIdle as the barrier before it reads the log,
 * since events arrive on the SDK thread. Where a test must decide when an overlay closes, it
 * installs a ManualPresenter and takes the close function from WaitForOverlay; otherwise the
 * overlay closes by itself.
 */
#include <gtest/gtest.h>

#include "plugins/ads/ad_sdk.h"
#include "plugins/ads/banner_view.h"
#include "plugins/ads/interstitial_ad.h"
#include "plugins/ads/rewarded_ad.h"
#include "tests/plugins/ads/ad_test_support.h"

namespace rp::ads {
namespace {

using testing::EventLog;
using testing::ManualPresenter;
using Names = std::vector<std::string>;

// Delays are short to keep the tests fast, yet loads still finish after the call returns. The
// reward set here is what later appears in logs as "reward gems 50".
AdSdkConfig Quick() {
  AdSdkConfig config;
  config.loadLatency = std::chrono::milliseconds(5);
  config.interstitialCountdownSeconds = 0.02;
  config.rewardedCountdownSeconds = 0.02;
  config.reward = {"gems", 50};
  return config;
}

AdRequest Default() { return AdRequest::Builder().Build(); }

// The handlers hold the log by reference, so it has to outlive any event the unit can still raise.
template <class Unit>
void Watch(Unit& ad, EventLog& log) {
  ad.OnAdLoaded().Subscribe(log.Note("loaded"));
  ad.OnAdFailedToLoad().Subscribe([&log](const AdErrorEventArgs& e) { log.Add("failed to load: " + e.message); });
  ad.OnAdOpening().Subscribe(log.Note("opening"));
  ad.OnAdFailedToShow().Subscribe([&log](const AdErrorEventArgs& e) { log.Add("failed to show: " + e.message); });
  ad.OnAdClosed().Subscribe(log.Note("closed"));
  // Interstitials have no reward event; the requires check drops this branch for them, so one
  // template serves both unit types. The amount is cut to an int so that it logs as "50" without
  // decimals.
  if constexpr (requires { ad.OnUserEarnedReward(); })
    ad.OnUserEarnedReward().Subscribe(
        [&log](const Reward& r) { log.Add("reward " + r.type + " " + std::to_string(static_cast<int>(r.amount))); });
}

TEST(AdUnits, LoadCompletesLaterOnTheSdkThread) {
  AdSdkConfig config = Quick();
  // Overrides the 5 ms of Quick() so the two checks right after LoadAd run well before the load
  // completes, even on a slow machine.
  config.loadLatency = std::chrono::milliseconds(200);
  AdSdk sdk(config);
  EventLog log;
  InterstitialAd ad(sdk, "interstitial-unit");
  ad.OnAdLoaded().Subscribe(log.Note("loaded"));
  ad.LoadAd(Default());
  EXPECT_FALSE(ad.IsLoaded());
  EXPECT_TRUE(log.Names().empty());

  ASSERT_TRUE(sdk.WaitIdle());
  EXPECT_TRUE(ad.IsLoaded());
  ASSERT_EQ(log.Names(), Names{"loaded"});
  EXPECT_EQ(log.Threads()[0], sdk.ThreadId());
  EXPECT_NE(log.Threads()[0], std::this_thread::get_id());
}

TEST(AdUnits, FailedLoadsCarryTheirReason) {
  struct Case {
    const char* what;
    double fillRate;
    std::string unitId;
    std::string message;
  };
  // The second case uses a fill rate of 1.0, so its failure can only come from the empty id and
  // not from a lack of ads.
  for (const Case& c : {Case{"no fill", 0.0, "rewarded-unit", "No fill: the network has no ad for unit rewarded-unit"},
                        Case{"empty id", 1.0, "", "Invalid ad unit id: the identifier is empty"}}) {
    SCOPED_TRACE(c.what);
    AdSdkConfig config = Quick();
    config.fillRate = c.fillRate;
    AdSdk sdk(config);
    EventLog log;
    RewardedAd ad(sdk, c.unitId);
    Watch(ad, log);
    ad.LoadAd(Default());
    ASSERT_TRUE(sdk.WaitIdle());
    // Comparing the whole list also rules out a "loaded" event or a second failure for the same
    // load.
    EXPECT_EQ(log.Names(), Names{"failed to load: " + c.message});
    EXPECT_FALSE(ad.IsLoaded());
    // Showing after a failed load is refused with a message, on the SDK thread.
    ad.Show();
    ASSERT_TRUE(sdk.WaitIdle());
    EXPECT_EQ(log.Names().back(), "failed to show: The ad has not been loaded");
    EXPECT_EQ(log.Threads().back(), sdk.ThreadId());
  }
}

// The same seed and calls give the same fills; a share between 0 and 1 gives both outcomes.
TEST(AdUnits, FillRateIsDeterministicForASeed) {
  // A new sdk is built on every call, so the sequence of fills starts again from the seed. The
  // result holds one letter per load, L for loaded and F for failed.
  auto outcomes = [](std::uint32_t seed) {
    AdSdkConfig config = Quick();
    config.fillRate = 0.5;
    config.seed = seed;
    config.loadLatency = std::chrono::milliseconds(0);
    AdSdk sdk(config);
    InterstitialAd ad(sdk, "interstitial-unit");
    std::string result;
    // The handlers append on the SDK thread while the test thread reads the string at the end.
    std::mutex m;
    ad.OnAdLoaded().Subscribe([&] { std::lock_guard l(m); result += 'L'; });
    ad.OnAdFailedToLoad().Subscribe([&](const AdErrorEventArgs&) { std::lock_guard l(m); result += 'F'; });
    for (int i = 0; i < 32; ++i) {
      ad.LoadAd(Default());
      // Waiting after each load keeps one in flight at a time, so the letters stand in call order.
      EXPECT_TRUE(sdk.WaitIdle());
    }
    std::lock_guard l(m);
    return result;
  };
  std::string first = outcomes(7);
  // 32 loads give 32 letters, which also shows that a load made while an ad is already held still
  // reports an outcome.
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first, outcomes(7));
  // Without these two lookups, a network that filled everything or nothing would pass the equality
  // check above.
  EXPECT_NE(first.find('L'), std::string::npos);
  EXPECT_NE(first.find('F'), std::string::npos);
}

TEST(AdUnits, IsLoadedOnlyWhileAnUnshownAdIsHeld) {
  AdSdk sdk(Quick());
  ManualPresenter presenter;
  sdk.SetPresenter(&presenter);
  EventLog log;
  InterstitialAd ad(sdk, "interstitial-unit");
  Watch(ad, log);

  ad.LoadAd(Default());
  ASSERT_TRUE(sdk.WaitIdle());
  EXPECT_TRUE(ad.IsLoaded());
  ad.Show();
  // Used up at the call, before the overlay has even opened.
  EXPECT_FALSE(ad.IsLoaded());
  // The first ad must be on screen before the next Show. WaitForOverlay gives up after five
  // seconds with an empty function, hence the assertion.
  auto close = presenter.WaitForOverlay(1);
  ASSERT_TRUE(close);
  // No second ad is held yet, so the refusal is about loading, although an overlay is open. Once
  // another ad is ready, the same call is refused because one is showing.
  ad.Show();
  ASSERT_TRUE(sdk.WaitIdle());
  EXPECT_EQ(log.Names().back(), "failed to show: The ad has not been loaded");

  // A load while the first ad is still on screen readies the next one.
  ad.LoadAd(Default());
  ASSERT_TRUE(sdk.WaitIdle());
  EXPECT_TRUE(ad.IsLoaded());
  ad.Show();
  ASSERT_TRUE(sdk.WaitIdle());
  EXPECT_EQ(log.Names().back(), "failed to show: Another ad of this unit is showing");
  // A refused Show does not use up the ad that is waiting, and closing the first overlay below
  // leaves it in place too.
  EXPECT_TRUE(ad.IsLoaded());
  close();
  ASSERT_TRUE(sdk.WaitIdle());
  EXPECT_EQ(log.Names().back(), "closed");
  EXPECT_TRUE(ad.IsLoaded());
}

TEST(AdUnits, RewardComesWhenTheCountdownEndsThenClosed) {
  AdSdk sdk(Quick());
  EventLog log;
  RewardedAd ad(sdk, "rewarded-unit");
  Watch(ad, log);
  // Handlers may also take the sender. This one was subscribed after the one in Watch, so its
  // entry follows "reward gems 50".
  ad.OnUserEarnedReward().Subscribe([&log](const AdEventSender& sender, const Reward&) {
    log.Add("from " + std::string(AdKindName(sender.kind)) + " " + std::string(sender.unitId));
  });
  ad.LoadAd(Default());
  ASSERT_TRUE(sdk.WaitIdle());
  ad.Show();
  ASSERT_TRUE(sdk.WaitIdle());
  EXPECT_EQ(log.Names(), (Names{"loaded", "opening", "reward gems 50", "from rewarded rewarded-unit", "closed"}));
  for (auto id : log.Threads()) EXPECT_EQ(id, sdk.ThreadId());
}

// The player watches to the end, and only then closes: one reward, then the close.
TEST(AdUnits, CloseAfterTheCountdownPaysOnce) {
  AdSdk sdk(Quick());
  ManualPresenter presenter;
  sdk.SetPresenter(&presenter);
  EventLog log;
  RewardedAd ad(sdk, "rewarded-unit");
  Watch(ad, log);
  ad.LoadAd(Default());
  ASSERT_TRUE(sdk.WaitIdle());
  ad.Show();
  auto close = presenter.WaitForOverlay(1);
  ASSERT_TRUE(close);
  // An open overlay does not keep the sdk busy, but a running countdown does, so this returns
  // after the 0.02 s have passed and the reward is logged.
  ASSERT_TRUE(sdk.WaitIdle());
  EXPECT_EQ(log.Names(), (Names{"loaded", "opening", "reward gems 50"}));
  close();
  // The repeated close must have no effect: one "closed" event and one dismissal are expected
  // below.
  close();
  ASSERT_TRUE(sdk.WaitIdle());
  EXPECT_EQ(log.Names(), (Names{"loaded", "opening", "reward gems 50", "closed"}));
  ASSERT_EQ(presenter.ShownAds().size(), 1u);
  EXPECT_EQ(presenter.ShownAds()[0].kind, AdKind::Rewarded);
  EXPECT_DOUBLE_EQ(presenter.ShownAds()[0].countdownSeconds, 0.02);
  EXPECT_EQ(presenter.DismissedAds(), std::vector<AdKind>{AdKind::Rewarded});
}

TEST(AdUnits, EarlyCloseGivesNoReward) {
  struct Case {
    const char* what;
    bool manual;
  };
  for (const Case& c : {Case{"player closes the overlay", true}, Case{"automatic presenter quits early", false}}) {
    SCOPED_TRACE(c.what);
    AdSdkConfig config = Quick();
    // Long enough that a reward would have to come from a forgotten countdown.
    config.rewardedCountdownSeconds = 30;
    // Matters for the case without a manual presenter: the automatic one quits at once instead of
    // waiting out the countdown.
    config.autoCloseAfterSeconds = 0.0;
    AdSdk sdk(config);
    ManualPresenter presenter;
    if (c.manual) sdk.SetPresenter(&presenter);
    EventLog log;
    RewardedAd ad(sdk, "rewarded-unit");
    Watch(ad, log);
    ad.LoadAd(Default());
    ASSERT_TRUE(sdk.WaitIdle());
    ad.Show();
    if (c.manual) {
      auto close = presenter.WaitForOverlay(1);
      ASSERT_TRUE(close);
      close();
    }
    // Idle within the bound means the 30 s countdown was dropped with the close.
    ASSERT_TRUE(sdk.WaitIdle(std::chrono::seconds(5)));
    EXPECT_EQ(log.Names(), (Names{"loaded", "opening", "closed"}));
  }
}

TEST(AdUnits, InterstitialAndBannerReachThePresenter) {
  AdSdk sdk(Quick());
  ManualPresenter presenter;
  sdk.SetPresenter(&presenter);
  EventLog log;
  InterstitialAd interstitial(sdk, "interstitial-unit");
  interstitial.OnAdOpening().Subscribe(log.Note("opening"));
  interstitial.OnAdClosed().Subscribe(log.Note("closed"));
  BannerView banner(sdk, "banner-unit", AdSize::Banner(), AdPosition::Bottom);
  banner.OnAdLoaded().Subscribe(log.Note("banner loaded"));

  banner.LoadAd(Default());
  interstitial.LoadAd(Default());
  // Both loads finish before the interstitial is shown, which fixes "banner loaded" as the first
  // entry.
  ASSERT_TRUE(sdk.WaitIdle());
  EXPECT_TRUE(banner.IsLoaded());
  interstitial.Show();
  auto close = presenter.WaitForOverlay(1);
  ASSERT_TRUE(close);
  close();
  banner.Hide();
  ASSERT_TRUE(sdk.WaitIdle());

  EXPECT_EQ(log.Names(), (Names{"banner loaded", "opening", "closed"}));
  ASSERT_EQ(presenter.ShownAds().size(), 1u);
  EXPECT_EQ(presenter.ShownAds()[0].kind, AdKind::Interstitial);
  auto banners = presenter.Banners();
  // The first change comes from the load, which makes the banner visible without a Show call; the
  // second comes from Hide.
  ASSERT_EQ(banners.size(), 2u);
  EXPECT_EQ(banners[0].size, (AdSize{320, 50}));
  EXPECT_EQ(banners[0].position, AdPosition::Bottom);
  EXPECT_TRUE(banners[0].visible);
  EXPECT_FALSE(banners[1].visible);
  // A shown banner stays loaded; only full-screen ads are used up.
  EXPECT_TRUE(banner.IsLoaded());
}

// A unit destroyed while its load is in flight raises nothing into handlers that are gone.
TEST(AdUnits, DestroyedUnitRaisesNothing) {
  AdSdkConfig config = Quick();
  config.loadLatency = std::chrono::milliseconds(20);
  AdSdk sdk(config);
  // The counter lives outside the unit's scope, so a late event would raise it and be noticed.
  auto count = std::make_unique<int>(0);
  {
    RewardedAd ad(sdk, "rewarded-unit");
    ad.OnAdLoaded().Subscribe([p = count.get()] { ++*p; });
    ad.LoadAd(Default());
  }
  ASSERT_TRUE(sdk.WaitIdle());
  EXPECT_EQ(*count, 0);
}

// Units outliving their network do nothing rather than touch a stopped thread.
TEST(AdUnits, UnitsOutlivingTheSdkDoNothing) {
  AdSdkConfig config = Quick();
  // Long enough that the load is still pending when the sdk is destroyed below.
  config.loadLatency = std::chrono::milliseconds(500);
  auto sdk = std::make_unique<AdSdk>(config);
  RewardedAd ad(*sdk, "rewarded-unit");
  EventLog log;
  Watch(ad, log);
  ad.LoadAd(Default());
  sdk.reset();
  ad.LoadAd(Default());
  ad.Show();
  EXPECT_FALSE(ad.IsLoaded());
  // Neither the pending load nor the later calls report anything, not even a failure.
  EXPECT_TRUE(log.Names().empty());
}

}  // namespace
}  // namespace rp::ads
