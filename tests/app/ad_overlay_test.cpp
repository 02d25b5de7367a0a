#include "app/ad_overlay.h"

#include <gtest/gtest.h>

namespace app {
namespace {

using rp::ads::AdKind;

struct Fixture {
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

}  // namespace
}  // namespace app
