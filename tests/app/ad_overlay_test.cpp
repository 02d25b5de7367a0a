// The full-screen ad the window and the page draw over the game: what it shows, which press
// closes it, and that neither its presses nor the back key reach the game beneath.
#include "app/ad_overlay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/input/input.h"
#include "engine/platform/pointer_router.h"
#include "game/ads/ad_broker.h"
#include "game/ads/ads_manager.h"
#include "game/lang/texts.h"
#include "plugins/ads/ad_sdk.h"
#include "tests/support/game_harness.h"

namespace app {
namespace {

using rp::ads::AdKind;

struct Fixture {
  // The overlay speaks the game's language; here English, from the game's own tables.
  Fixture() {
    rp::AssetStore assets(game::testing::SourceDir() / "assets");
    game::Texts::Load(assets);
  }
  ~Fixture() { game::Texts::Load({}); }
  double now = 100;
  int closes = 0;
  AdOverlay overlay{[this] { return now; }};
  const glm::vec2 screen{540, 960};
  void Show(AdKind kind, double countdown) { overlay.Present(kind, countdown, [this] { ++closes; }); }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (auto& it : overlay.Build(screen).items)
      if (!it.text.empty()) out.push_back(it.text);
    return out;
  }
  // The close control: the item drawn with the close sprite.
  glm::vec2 CloseCentre() {
    for (auto& it : overlay.Build(screen).items)
      if (it.sprite == "close") return (it.min + it.max) * 0.5f;
    ADD_FAILURE() << "no close control";
    return {};
  }
};

TEST(AdOverlay, NothingShowsAndNothingIsTakenWithoutAnAd) {
  Fixture f;
  EXPECT_TRUE(f.overlay.Build(f.screen).empty());
  EXPECT_FALSE(f.overlay.Build(f.screen).modal);
  f.overlay.Press({500, 900});
  EXPECT_EQ(f.closes, 0);
}

TEST(AdOverlay, ARewardedAdCountsDownAndWarnsUntilTheRewardIsEarned) {
  Fixture f;
  f.Show(AdKind::Rewarded, 15);
  EXPECT_TRUE(f.overlay.Build(f.screen).modal);
  auto t = f.Texts();
  EXPECT_NE(std::find(t.begin(), t.end(), "Reward in 15"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "Closing now gives no reward"), t.end());
  f.now += 10.2;
  t = f.Texts();
  EXPECT_NE(std::find(t.begin(), t.end(), "Reward in 5"), t.end());
  f.now += 5;
  t = f.Texts();
  EXPECT_NE(std::find(t.begin(), t.end(), "Reward earned!"), t.end());
}

TEST(AdOverlay, OnlyTheCloseControlEndsTheAdAndOnlyOnce) {
  Fixture f;
  f.Show(AdKind::Interstitial, 5);
  f.overlay.Press(f.screen * 0.5f);
  EXPECT_EQ(f.closes, 0) << "a press on the ad itself must not close it";
  EXPECT_TRUE(f.overlay.showing());
  glm::vec2 close = f.CloseCentre();
  f.overlay.Press(close);
  f.overlay.Press(close);
  EXPECT_EQ(f.closes, 1);
  EXPECT_FALSE(f.overlay.showing());
  EXPECT_TRUE(f.overlay.Build(f.screen).empty());
}

TEST(AdOverlay, TheNetworkDismissingTheAdTakesTheOverlayAway) {
  Fixture f;
  f.Show(AdKind::Rewarded, 15);
  f.overlay.Dismissed(AdKind::Rewarded);
  EXPECT_FALSE(f.overlay.showing());
  EXPECT_TRUE(f.overlay.Build(f.screen).empty());
  EXPECT_EQ(f.closes, 0);
}

// The game headless on the simulated network with this overlay as its presenter, the back key
// routed as the window routes it: while the skip's video covers the board, the back key stays
// with the ad (the pause page does not open beneath it, nor does the game quit); once the ad is
// closed the same key pauses the game.
TEST(AdOverlay, TheBackKeyWhileAnAdShowsChangesNothingBeneath) {
  double now = 100;
  AdOverlay overlay([&now] { return now; });
  rp::ads::AdSdkConfig config;
  config.loadLatency = std::chrono::milliseconds(2);
  config.rewardedCountdownSeconds = 15;
  auto network = std::make_shared<rp::ads::AdSdk>(config);
  network->SetPresenter(&overlay);
  game::testing::HarnessOptions o;
  o.level = 2;
  o.beforeLoad = [&](rp::Runtime&) { game::AdBroker::UseNetwork(network); };
  auto h = std::make_unique<game::testing::GameHarness>(o);
  ASSERT_TRUE(h->ok());
  const glm::vec2 screen{540, 960};
  rp::PointerRouter router;
  router.SetSizes(screen, screen);
  auto& input = h->scene().Service<rp::Input>();
  auto back = [&] {
    router.RouteUnlessCovered({rp::PointerEvent::Kind::Back}, input, overlay.Build(screen).modal,
                              [&](glm::vec2 p) { overlay.Press(p); });
    h->Frames(2);
  };
  auto shown = [&](const char* page) { return h->game().page(page)->activeInHierarchy(); };
  // Bounded in frames and in wall time: the network answers from its own thread.
  auto stepUntil = [&](const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      h->Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  ASSERT_TRUE(stepUntil([] { return game::AdsManager::IsRewardedReady(); }));
  ASSERT_TRUE(h->driver().PressButton("skip"));
  ASSERT_TRUE(stepUntil([&] { return overlay.showing(); }));

  back();
  back();
  EXPECT_FALSE(shown("settings")) << "the pause page opened beneath the ad";
  EXPECT_TRUE(shown("game"));
  EXPECT_FALSE(input.quitRequested());
  EXPECT_TRUE(overlay.showing()) << "the back key is not the ad's close control";

  glm::vec2 close{0};
  for (auto& it : overlay.Build(screen).items)
    if (it.sprite == "close") close = (it.min + it.max) * 0.5f;
  router.RouteUnlessCovered({rp::PointerEvent::Kind::MouseDown, {close.x, screen.y - close.y}}, input, true,
                            [&](glm::vec2 p) { overlay.Press(p); });
  ASSERT_FALSE(overlay.showing());
  ASSERT_TRUE(network->WaitIdle(std::chrono::seconds(5)));
  h->Frames(2);
  EXPECT_EQ(h->Stored("level", 0), 2) << "closed before the reward: the level stays";
  back();
  EXPECT_TRUE(shown("settings")) << "with the ad gone the back key pauses";
  h.reset();
  network->SetPresenter(nullptr);
}

}  // namespace
}  // namespace app
