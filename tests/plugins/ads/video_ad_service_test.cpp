/*
 * Checks VideoAdService, which fetches videos for named placements and reports how a show ended
 * through a single callback. Initialize starts the fetches, IsReady tells whether a placement
 * holds a video, and Show leads to Finished, Skipped or Failed. Results and refills happen on the
 * SDK thread, so the tests call WaitIdle before they look.
 */
#include "plugins/ads/video_ad_service.h"

#include <gtest/gtest.h>

#include "tests/plugins/ads/ad_test_support.h"

namespace rp::ads {
namespace {

using testing::EventLog;
using testing::ManualPresenter;
using Names = std::vector<std::string>;

AdSdkConfig Quick() {
  AdSdkConfig config;
  config.loadLatency = std::chrono::milliseconds(5);
  config.rewardedCountdownSeconds = 0.02;
  return config;
}

// Logs the result by name; the log is held by reference and must outlive the show.
ShowOptions Recording(EventLog& log) {
  return ShowOptions{[&log](ShowResult r) { log.Add(std::string(ShowResultName(r))); }};
}

TEST(VideoAdService, NothingIsReadyWithoutInitialize) {
  AdSdk sdk(Quick());
  VideoAdService service(sdk);
  EventLog log;
  // Letting the sdk settle first shows that the service is truly not ready, rather than just slow.
  ASSERT_TRUE(sdk.WaitIdle());
  EXPECT_FALSE(service.IsInitialized());
  EXPECT_FALSE(service.IsReady("rewardedVideo"));
  service.Show("rewardedVideo", Recording(log));
  ASSERT_TRUE(sdk.WaitIdle());
  EXPECT_EQ(log.Names(), Names{"Failed"});
  EXPECT_EQ(log.Threads()[0], sdk.ThreadId());
}

TEST(VideoAdService, ResultsFollowHowTheVideoEnded) {
  AdSdkConfig config = Quick();
  // With 30 s to run, the close below comes before the end, so the result is Skipped and not
  // Finished.
  config.rewardedCountdownSeconds = 30;
  AdSdk sdk(config);
  ManualPresenter presenter;
  sdk.SetPresenter(&presenter);
  VideoAdService service(sdk);
  EventLog log;
  service.Initialize({"rewardedVideo"});
  EXPECT_FALSE(service.IsReady("rewardedVideo"));
  ASSERT_TRUE(sdk.WaitIdle());
  ASSERT_TRUE(service.IsReady("rewardedVideo"));
  EXPECT_FALSE(service.IsReady("otherPlacement"));

  service.Show("otherPlacement", Recording(log));
  service.Show("rewardedVideo", Recording(log));
  EXPECT_FALSE(service.IsReady("rewardedVideo"));
  // A second show of the same placement while the first is on screen fails.
  service.Show("rewardedVideo", Recording(log));
  auto close = presenter.WaitForOverlay(1);
  ASSERT_TRUE(close);
  close();
  ASSERT_TRUE(sdk.WaitIdle());
  // The first "Failed" is the unknown placement and the second is the repeated show. "Skipped"
  // belongs to the earlier show but comes last, because its result waits for the close.
  EXPECT_EQ(log.Names(), (Names{"Failed", "Failed", "Skipped"}));
  // The placement fetched a new video after the skip.
  EXPECT_TRUE(service.IsReady("rewardedVideo"));
}

TEST(VideoAdService, WatchedToTheEndFinishes) {
  AdSdk sdk(Quick());
  VideoAdService service(sdk);
  EventLog log;
  service.Initialize({"rewardedVideo"});
  ASSERT_TRUE(sdk.WaitIdle());
  // No presenter is set, so the 0.02 s countdown runs out by itself and the video counts as
  // watched.
  service.Show("rewardedVideo", Recording(log));
  ASSERT_TRUE(sdk.WaitIdle());
  EXPECT_EQ(log.Names(), Names{"Finished"});
  EXPECT_EQ(log.Threads()[0], sdk.ThreadId());
}

TEST(VideoAdService, FetchesRetryUntilFilled) {
  AdSdkConfig config = Quick();
  // At this rate a fetch fails about 70% of the time, so readiness usually depends on retries.
  config.fillRate = 0.3;
  config.loadLatency = std::chrono::milliseconds(1);
  AdSdk sdk(config);
  VideoAdService service(sdk);
  service.Initialize({"rewardedVideo"});
  // A retry chain keeps the thread busy until one fetch fills.
  ASSERT_TRUE(sdk.WaitIdle());
  EXPECT_TRUE(service.IsReady("rewardedVideo"));
}

// A service destroyed while a placement keeps failing to fill must stop retrying.
TEST(VideoAdService, DestroyedServiceStopsFetching) {
  AdSdkConfig config = Quick();
  config.fillRate = 0.0;
  config.loadLatency = std::chrono::milliseconds(1);
  AdSdk sdk(config);
  {
    VideoAdService service(sdk);
    service.Initialize({"rewardedVideo"});
    // With a fill rate of 0 the retries go on without end, so a timeout here proves the chain is
    // running before the service is destroyed.
    EXPECT_FALSE(sdk.WaitIdle(std::chrono::milliseconds(20)));
  }
  EXPECT_TRUE(sdk.WaitIdle());
}

}  // namespace
}  // namespace rp::ads
