// What the store shows a player: a locked cell points at "unlock random", the "unlock random"
// button's tint follows the gem count while the store is open, and a video's gems fly once the
// video has closed, where the player can watch them arrive.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/ui/image.h"
#include "game/ads/ad_broker.h"
#include "game/ads/ads_manager.h"
#include "plugins/ads/ad_sdk.h"
#include "tests/plugins/ads/ad_test_support.h"
#include "game/ui/registry.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using testing::GameHarness;
using testing::HarnessOptions;

class StoreFeedbackTest : public ::testing::Test {
 protected:
  rp::ads::testing::ManualPresenter presenter;
  std::shared_ptr<rp::ads::AdSdk> network;
  std::unique_ptr<GameHarness> h;

  void Start(int gems) {
    rp::ads::AdSdkConfig config;
    config.loadLatency = std::chrono::milliseconds(2);
    config.fillRate = 1.0;
    config.rewardedCountdownSeconds = 0.02;
    network = std::make_shared<rp::ads::AdSdk>(config);
    network->SetPresenter(&presenter);
    HarnessOptions o;
    o.level = 2;
    o.beforeLoad = [this, gems](rp::Runtime&) {
      AdBroker::UseNetwork(network);
      Util::Int("gemcount", gems);
    };
    h = std::make_unique<GameHarness>(o);
    ASSERT_TRUE(h->ok());
    ASSERT_TRUE(h->driver().PressButton("store"));
    h->Frames(2);
  }
  void TearDown() override {
    h.reset();
    if (network) network->SetPresenter(nullptr);
  }
  Game& g() { return h->game(); }
  rp::Node* Unlock() { return g().button("unlock random").at(0); }
  rp::Color Tint() { return Unlock()->GetComponent<rp::Image>()->color; }
  // Frames with a little real time between them, for the ad network's own thread.
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 600) {
    for (int f = 0; !done(); ++f) {
      if (f >= maxFrames) return false;
      h->Frames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
  }
};

TEST_F(StoreFeedbackTest, ATapOnALockedCellPulsesUnlockRandom) {
  Start(0);
  const glm::vec3 rest = Unlock()->localScale();
  ASSERT_TRUE(h->driver().PressButton("paperunlock(3)"));
  float peak = 1;
  for (int f = 0; f < 30; ++f) {
    h->Frames(1);
    peak = std::max(peak, Unlock()->localScale().x / rest.x);
  }
  EXPECT_GT(peak, 1.1f) << "\"unlock random\" did not pulse";
  EXPECT_EQ(Unlock()->localScale(), rest);
  // An owned cell is chosen as before and leaves "unlock random" alone.
  ASSERT_TRUE(h->driver().PressButton("paperunlock(0)"));
  for (int f = 0; f < 30; ++f) {
    h->Frames(1);
    EXPECT_EQ(Unlock()->localScale(), rest);
  }
}

TEST_F(StoreFeedbackTest, AVideosRewardIsStoredWhenEarnedItsGemsFlyAfterItClosesAndTheTintFollows) {
  Start(260);
  EXPECT_EQ(Tint(), g().disabledColor) << "260 gems cannot buy a skin";
  ASSERT_TRUE(StepUntil([] { return AdsManager::IsRewardedReady(); }));
  ASSERT_TRUE(h->driver().PressButton("watch video"));
  auto close = presenter.WaitForOverlay(1);
  ASSERT_TRUE(static_cast<bool>(close));
  // The video counts down and grants its reward while it still covers the screen.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  StepUntil([] { return false; }, 180);
  // The reward is stored as it is earned; the counter and the gems wait for the video to go.
  EXPECT_EQ(h->Stored("gemcount", 0), 310) << "the reward was not stored when it was earned";
  EXPECT_EQ(g().Ui().texts().at("gemcount").front()->text, "260") << "the gems flew behind the video";
  close();
  ASSERT_TRUE(StepUntil([&] { return g().Ui().texts().at("gemcount").front()->text == "310"; }, 60 * 5));
  EXPECT_EQ(h->Stored("gemcount", 0), 310) << "the landing gems stored the reward a second time";
  EXPECT_EQ(Tint(), g().buttonColor) << "the tint did not follow the count to 310";
}

}  // namespace
}  // namespace game
