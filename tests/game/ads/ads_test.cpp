/*
 * Checks when a rewarded video played through the second service of Ads runs the caller's action.
 * One test passes results straight to AdFinished; the others start the scene, call ShowRewarded
 * and step frames while its task waits for the video. StartAds has to come first, since it creates
 * both the network and the Ads component, and a test that needs a working service then initialises
 * its own and hands it over with UseVideoService.
 */
#include "game/ads/ads.h"

#include <gtest/gtest.h>

#include "tests/game/ads/ads_fixture.h"

namespace game {
namespace {

using rp::ads::ShowResult;
using testing::AdsTest;
using testing::FastNetwork;
using Lines = std::vector<std::string>;

TEST(AdFinished, OnlyAFinishedVideoRunsTheActionAndEveryResultIsLogged) {
  struct Case {
    ShowResult result;
    Lines lines;
    bool ran;
  };
  const Case cases[] = {
      {ShowResult::Finished, {"ad shown: Finished"}, true},
      {ShowResult::Skipped, {"ad shown: Skipped", "Error with Ad: Skipped"}, false},
      {ShowResult::Failed, {"ad shown: Failed", "Error with Ad: Failed"}, false},
  };
  for (const Case& c : cases) {
    // A new sink for each case, so the exact comparison sees no lines from the case before.
    rp::CaptureSink log;
    bool ran = false;
    Ads::AdFinished(c.result, [&] { ran = true; });
    EXPECT_EQ(log.Lines(), c.lines) << rp::ads::ShowResultName(c.result);
    EXPECT_EQ(ran, c.ran) << rp::ads::ShowResultName(c.result);
  }
}

TEST_F(AdsTest, TheSecondServiceIsNeverInitialisedSoItsVideoWaitsForever) {
  StartAds();
  ASSERT_NE(ads->VideoService(), nullptr);
  bool ran = false;
  ads->ShowRewarded([&] { ran = true; });
  EXPECT_TRUE(log.Contains("showing rewarded"));
  // Frames give the waiting task its chances to go on, and Idle lets the network finish its own
  // work, so the checks below do not pass merely because they came too early.
  Step(30);
  ASSERT_TRUE(Idle());
  Step(2);
  EXPECT_FALSE(ads->VideoService()->IsInitialized());
  EXPECT_FALSE(ads->IsRewardedReady());
  // The one task still running is the wait that ShowRewarded began.
  EXPECT_EQ(scene->tasks().RunningCount(), 1u);
  EXPECT_TRUE(presenter.ShownAds().empty());
  EXPECT_FALSE(ran);
}

TEST_F(AdsTest, AFinishedSecondServiceVideoRunsDoneOnTheMainThread) {
  auto config = FastNetwork();
  config.rewardedCountdownSeconds = 0.01;
  // The automatic presenter is kept, so the video runs out its 0.01 second countdown with nobody
  // closing it.
  StartAds(config, /*manualPresenter=*/false);
  auto service = std::make_shared<rp::ads::VideoAdService>(*network);
  service->Initialize({"placement-rewarded"});
  ads->UseVideoService(service);
  int runs = 0;
  std::thread::id ranOn;
  // Asked before the placement is ready: the task waits frame by frame.
  ads->ShowRewarded([&] {
    ++runs;
    ranOn = std::this_thread::get_id();
  });
  ASSERT_TRUE(StepUntil([&] { return runs > 0; }));
  ASSERT_TRUE(Idle());
  // Further frames would expose a second run of the action.
  Step(3);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(log.Contains("ad shown: Finished"));
  EXPECT_FALSE(log.ContainsPrefix("Error with Ad: "));
  EXPECT_EQ(scene->tasks().RunningCount(), 0u);
}

TEST_F(AdsTest, ASecondServiceVideoClosedEarlyIsSkippedAndRunsNothing) {
  StartAds();
  auto service = std::make_shared<rp::ads::VideoAdService>(*network);
  service->Initialize({"placement-rewarded"});
  ads->UseVideoService(service);
  ASSERT_TRUE(StepUntil([&] { return ads->IsRewardedReady(); }));
  bool ran = false;
  ads->ShowRewarded([&] { ran = true; });
  auto close = presenter.WaitForOverlay(1);
  ASSERT_TRUE(close);
  // Closed at once, far short of the ten-second countdown from FastNetwork, so the result is
  // Skipped.
  close();
  ASSERT_TRUE(StepUntil([&] { return log.Contains("Error with Ad: Skipped"); }));
  EXPECT_TRUE(log.Contains("ad shown: Skipped"));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace game
