// The ad network raises its reward events on its own thread while the scene steps on this one;
// every completion action must run here, between frames. Run under the tsan preset.
#include <gtest/gtest.h>

#include <atomic>

#include "tests/game/ads/ads_fixture.h"

namespace game {
namespace {

using testing::AdsTest;
using testing::FastNetwork;

TEST_F(AdsTest, RewardsRaisedOnTheNetworkThreadRunTheirActionsOnTheMainThread) {
  auto config = FastNetwork();
  config.loadLatency = std::chrono::milliseconds(1);
  config.rewardedCountdownSeconds = 0.002;
  StartAds(config, /*manualPresenter=*/false);
  std::atomic<int> rewardEvents{0};
  std::atomic<int> closes{0};
  AdBroker::rewardedAd->OnAdClosed().Subscribe([&] { ++closes; });
  std::atomic<bool> rewardOffMainThread{true};
  AdBroker::rewardedAd->OnUserEarnedReward().Subscribe([&] {
    rewardOffMainThread = rewardOffMainThread && !rp::IsMainThread();
    ++rewardEvents;
  });

  const std::thread::id main = std::this_thread::get_id();
  // Plain values: the race detector reports any action that runs off this thread.
  int actions = 0;
  int offMain = 0;
  int asked = 0;
  ASSERT_TRUE(StepUntil([&] {
    // The next video once the last one has closed, so every show is one the network can play.
    if (AdsManager::IsRewardedReady() && closes.load() == asked && asked < 8) {
      ++asked;
      AdsManager::Rewarded([&] {
        ++actions;
        if (std::this_thread::get_id() != main) ++offMain;
      });
    }
    return actions >= 8;
  }));
  ASSERT_TRUE(Idle());
  Step(3);
  EXPECT_EQ(offMain, 0);
  EXPECT_TRUE(rewardOffMainThread.load());
  EXPECT_EQ(actions, rewardEvents.load()) << "one action per reward event";
}

}  // namespace
}  // namespace game
