#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/ads/ad_broker.h"
#include "game/ads/ads_manager.h"
#include "game/motion/node_extension.h"
#include "game/moves/move_controller.h"
#include "plugins/ads/ad_sdk.h"
#include "tests/plugins/ads/ad_test_support.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

namespace NE = NodeExtension;
using testing::GameHarness;
using testing::HarnessOptions;

// One move from solved: the empty-ish third post's hoop belongs on the first.
rp::nrbf::Level OneMoveLeft(int) {
  rp::nrbf::Level l;
  l.vialContents = {{0, 0, 0, -1}, {3, 3, 3, 3}, {0, -1, -1, -1}};
  l.vialPositions = {{-1.65f, 0}, {0, 0}, {1.65f, 0}};
  return l;
}

// The real scene on a small level pack, over a simulated ad network whose loads always or never
// fill; a manual presenter records the ads shown and keeps them open, the automatic one plays
// each video to its end in a few milliseconds.
class DispatchTest : public ::testing::Test {
 protected:
  rp::ads::testing::ManualPresenter presenter;
  rp::testing::TempDir assets;
  std::shared_ptr<rp::ads::AdSdk> network;
  std::unique_ptr<GameHarness> h;

  void Start(bool adsFill = false, bool manualPresenter = false, int level = 2) {
    h.reset();
    if (network) network->SetPresenter(nullptr);
    testing::WriteLevelPack(assets.Path(), 5, OneMoveLeft);
    rp::ads::AdSdkConfig config;
    config.loadLatency = std::chrono::milliseconds(2);
    config.fillRate = adsFill ? 1.0 : 0.0;
    config.rewardedCountdownSeconds = 0.02;
    config.interstitialCountdownSeconds = 0.02;
    network = std::make_shared<rp::ads::AdSdk>(config);
    if (manualPresenter) network->SetPresenter(&presenter);
    HarnessOptions o;
    o.assetsDir = assets.Path();
    o.level = level;
    o.beforeLoad = [this](rp::Runtime&) { AdBroker::UseNetwork(network); };
    h = std::make_unique<GameHarness>(o);
    ASSERT_TRUE(h->ok());
  }
  void TearDown() override {
    h.reset();
    if (network) network->SetPresenter(nullptr);
  }
  Game& g() { return h->game(); }
  rp::Node* Button(const std::string& name) { return g().button(name).at(0); }
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 600) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int f = 0; !done(); ++f) {
      if (f >= maxFrames || std::chrono::steady_clock::now() > deadline) return false;
      h->Frames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  void Press(const std::string& name) { ASSERT_TRUE(h->driver().PressButton(name)) << name; }
  // Solves the level by its one move and waits for the last gem to show "nextlevel".
  void Solve() {
    ASSERT_TRUE(h->driver().PlayMove(2, 0));
    ASSERT_TRUE(StepUntil([&] { return Button("nextlevel")->activeInHierarchy(); }));
  }
  static bool AnyInFlight() {
    for (const auto& hoop : Hoop::pool)
      if (hoop->transfering) return true;
    return false;
  }
  static bool BoardShown() {
    for (const auto& p : Post::pool)
      if (!p->go->activeSelf()) return false;
    for (const auto& hoop : Hoop::pool)
      if (!hoop->go->activeSelf()) return false;
    return true;
  }
  static bool BoardHidden() {
    for (const auto& p : Post::pool)
      if (p->go->activeSelf()) return false;
    for (const auto& hoop : Hoop::pool)
      if (hoop->go->activeSelf()) return false;
    return true;
  }
};

TEST_F(DispatchTest, EveryButtonPulsesToATenthMoreAndBackWithinAFifthOfASecondButStoreCellsDoNot) {
  struct Case {
    const char* name;
    const char* openFirst;  // a button pressed before, to show this one
    bool pulses;
  };
  const Case cases[] = {
      {"reset", nullptr, true},          {"burger", nullptr, true},       {"skip", nullptr, true},
      {"store", nullptr, true},          {"x", "burger", true},           {"resume", "burger", true},
      {"home", "store", true},           {"unlock random", "store", true}, {"watch video", "store", true},
      {"nextlevel", nullptr, true},      {"tutorial", nullptr, true},     {"paperunlock(2)", "store", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    if (c.openFirst) {
      Press(c.openFirst);
      h->Seconds(0.3f);
    }
    if (std::string(c.name) == "nextlevel") Solve();
    if (std::string(c.name) == "tutorial") NE::On(g().page("tutorial"));
    rp::Node* node = Button(c.name);
    const glm::vec3 rest = node->localScale();
    Press(c.name);
    float peak = node->localScale().x / rest.x;
    int back = -1;
    for (int f = 1; f <= 20; ++f) {
      h->Frames(1);
      peak = std::max(peak, node->localScale().x / rest.x);
      if (back < 0 && node->localScale() == rest) back = f;
    }
    EXPECT_EQ(node->localScale(), rest);
    if (c.pulses) {
      EXPECT_NEAR(peak, 1.1f, 0.005f);
      // Back within 0.2 s (twelve frames), and not sooner than two tweens of 0.1 s can run.
      EXPECT_GE(back, 9);
      EXPECT_LE(back, 12);
    } else {
      EXPECT_EQ(peak, 1.0f);
    }
  }
}

TEST_F(DispatchTest, ASecondPressDuringAPulseRestsAtTheEnlargedScaleOfThatMoment) {
  Start();
  rp::Node* node = Button("reset");
  const glm::vec3 rest = node->localScale();
  Press("reset");
  Press("reset");
  float peak = 0;
  for (int f = 0; f < 30; ++f) {
    h->Frames(1);
    peak = std::max(peak, node->localScale().x);
  }
  float settled = node->localScale().x;
  EXPECT_GT(settled, rest.x * 1.01f);
  EXPECT_LT(settled, rest.x * 1.1f);
  // The second pulse went a tenth above the scale it started from, and came back to it.
  EXPECT_NEAR(peak / settled, 1.1f, 0.005f);
}

TEST_F(DispatchTest, BurgerHidesTheBoardAndLeavingShowsEveryPostAndHoopAgain) {
  for (const char* leave : {"x", "resume"}) {
    SCOPED_TRACE(leave);
    Start();
    // Hidden before the settings page opened, shown again when it closes.
    Hoop::pool.at(1)->go->SetActive(false);
    Post::pool.at(2)->go->SetActive(false);
    Press("burger");
    EXPECT_TRUE(g().page("settings")->activeSelf());
    EXPECT_FALSE(g().page("game")->activeSelf());
    EXPECT_TRUE(BoardHidden());
    Press(leave);
    EXPECT_FALSE(g().page("settings")->activeSelf());
    EXPECT_TRUE(g().page("game")->activeSelf());
    EXPECT_TRUE(BoardShown());
  }
}

TEST_F(DispatchTest, ResumeWithTheSettingsPageClosedStillShowsTheGameAndTheBoard) {
  Start();
  Hoop::pool.at(0)->go->SetActive(false);
  NE::Off(g().page("game"));
  // The button sits on the closed page, so no tap reaches it: its node goes to the dispatch.
  g().OnButton(Button("resume"));
  EXPECT_TRUE(h->log().Contains("resume"));
  EXPECT_FALSE(g().page("settings")->activeSelf());
  EXPECT_TRUE(g().page("game")->activeSelf());
  EXPECT_TRUE(BoardShown());
}

TEST_F(DispatchTest, WhileTheSettingsPageIsOpenTapsOnPostsDoNothing) {
  Start();
  Press("burger");
  // Show the board under the open page, so that only the page can keep the taps out.
  for (const auto& p : Post::pool) p->go->SetActive(true);
  for (const auto& hoop : Hoop::pool) hoop->go->SetActive(true);
  const std::string before = h->driver().BoardLine();
  h->driver().TapPost(2);
  h->Frames(10);
  h->driver().TapPost(0);
  h->Frames(30);
  EXPECT_TRUE(g().Moves().activeHoops().empty());
  EXPECT_FALSE(AnyInFlight());
  EXPECT_EQ(h->driver().BoardLine(), before);
  // The same taps with the page closed do move the hoop.
  Press("x");
  ASSERT_TRUE(h->driver().PlayMove(2, 0));
}

TEST_F(DispatchTest, TheLevelStillCompletesWhenTheLastHoopLandsBehindTheSettingsPage) {
  Start();
  h->driver().TapPost(2);
  h->Frames(8);
  h->driver().TapPost(0);
  ASSERT_TRUE(AnyInFlight());
  Press("burger");
  ASSERT_TRUE(StepUntil([&] { return g().Moves().completed(); }, 120));
  EXPECT_TRUE(g().page("settings")->activeSelf());
}

TEST_F(DispatchTest, TutorialHidesTheTutorialPage) {
  Start(false, false, /*level=*/1);
  NE::On(g().page("tutorial"));
  Press("tutorial");
  EXPECT_FALSE(g().page("tutorial")->activeSelf());
  EXPECT_TRUE(g().page("game")->activeSelf());
}

// The restart comes one frame after the first look of the wait that finds no hoop in flight.
TEST_F(DispatchTest, ResetRestartsOneFrameAfterTheFirstFrameWithNoHoopInFlight) {
  for (bool flying : {false, true}) {
    SCOPED_TRACE(flying ? "during a flight" : "at rest");
    Start();
    if (flying) {
      h->driver().TapPost(0);
      h->Frames(8);
      h->driver().TapPost(2);
      ASSERT_TRUE(AnyInFlight());
    }
    const PostRef before = Post::pool.at(0);
    auto restarted = [&] { return Post::pool.empty() || Post::pool.at(0) != before; };
    Press("reset");
    ASSERT_FALSE(restarted());
    // Frames stepped while a hoop was still in flight at their end.
    int flightFrames = 0;
    while (AnyInFlight() && flightFrames < 60) {
      h->Frames(1);
      ++flightFrames;
      ASSERT_FALSE(restarted()) << "restarted during the flight, frame " << flightFrames;
    }
    EXPECT_EQ(flightFrames > 0, flying);
    if (flying) {
      // Flights land at the end of a frame, after the wait has looked; its first look that
      // finds nothing in flight is in the frame after the landing.
      h->Frames(1);
      ASSERT_FALSE(restarted()) << "restarted in the first frame after the landing";
    }
    h->Frames(1);
    EXPECT_TRUE(restarted());
    const PostRef rebuilt = Post::pool.at(0);
    h->Frames(5);
    EXPECT_EQ(Post::pool.at(0), rebuilt) << "restarted more than once";
    EXPECT_EQ(h->driver().BoardLine(), "R R R . | B B B B | R . . .");
  }
}

TEST_F(DispatchTest, NextLevelAdvancesAtOnceWhetherOrNotAnInterstitialShows) {
  for (bool adReady : {true, false}) {
    SCOPED_TRACE(adReady ? "interstitial loaded" : "none loaded");
    Start(adReady, /*manualPresenter=*/true);
    Solve();
    if (adReady) {
      ASSERT_TRUE(StepUntil([] { return AdBroker::interstitial && AdBroker::interstitial->IsLoaded(); }));
      AdBroker::timer = -1000;  // long enough ago for the pacing
    }
    // The presenter lives across the cases, so only the ads shown from here on count.
    auto interstitials = [&] {
      size_t n = 0;
      for (const auto& s : presenter.ShownAds()) n += s.kind == rp::ads::AdKind::Interstitial ? 1 : 0;
      return n;
    };
    const size_t shownBefore = interstitials();
    const PostRef before = Post::pool.at(0);
    Press("nextlevel");
    EXPECT_EQ(h->Stored("level", 0), 3);
    EXPECT_NE(Post::pool.at(0), before);
    EXPECT_FALSE(g().Moves().completed());
    EXPECT_TRUE(g().page("game")->activeSelf());
    if (adReady) {
      ASSERT_TRUE(static_cast<bool>(presenter.WaitForOverlay(shownBefore + 1)));
    }
    h->Frames(5);
    EXPECT_EQ(interstitials() - shownBefore, adReady ? 1u : 0u);
  }
}

TEST_F(DispatchTest, SkipPlaysARewardedVideoThenGoesToTheNextLevel) {
  Start(/*adsFill=*/true);
  ASSERT_TRUE(StepUntil([] { return AdsManager::IsRewardedReady(); }));
  Press("skip");
  ASSERT_TRUE(StepUntil([&] { return h->Stored("level", 0) == 3; }));
  EXPECT_TRUE(h->log().Contains("finished ad => to next level."));
  EXPECT_FALSE(h->log().Contains("tavlet:rewardedAdIIAd2"));
  ASSERT_TRUE(network->WaitIdle());
  h->Frames(3);
  EXPECT_EQ(h->Stored("level", 0), 3);
}

TEST_F(DispatchTest, SkipWithoutALoadedVideoOnlySaysSo) {
  Start(/*adsFill=*/false);
  // The refusal comes from the network's own thread, which a loaded machine may hold back for
  // longer than 600 quick frames: only the real-time limit applies here.
  ASSERT_TRUE(StepUntil([&] { return h->log().ContainsPrefix("HandleRewardedAdFailedToLoad"); }, 1 << 20));
  const PostRef before = Post::pool.at(0);
  Press("skip");
  EXPECT_TRUE(h->log().Contains("tavlet:rewardedAdIIAd2"));
  h->Seconds(1);
  EXPECT_EQ(h->Stored("level", 0), 2);
  EXPECT_EQ(Post::pool.at(0), before);
  EXPECT_FALSE(h->log().Contains("finished ad => to next level."));
}

}  // namespace
}  // namespace game
