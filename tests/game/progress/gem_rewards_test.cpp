#include <gtest/gtest.h>

#include <set>

#include "engine/ui/text.h"
#include "game/moves/move_controller.h"
#include "game/ui/registry.h"
#include "tests/support/fake_java_bridge.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using testing::GameHarness;
using testing::HarnessOptions;

// One move from solved: red on post 3 goes onto the three reds of post 0. Twelve hoops.
rp::nrbf::Level OneMoveLeft(int) {
  rp::nrbf::Level l;
  l.vialContents = {{-1, 0, 0, 0}, {3, 3, 3, 3}, {6, 6, 6, 6}, {-1, -1, -1, 0}};
  l.vialPositions = {{-2.475f, 0}, {-0.825f, 0}, {0.825f, 0}, {2.475f, 0}};
  return l;
}

// Counts the pulses the game sends to an Android vibrator.
struct Vibrations {
  rp::android::FakeJavaBridge java;
  Vibrations() { rp::android::InstallJavaBridge(&java); }
  ~Vibrations() { rp::android::InstallJavaBridge(nullptr); }
  int Count(const std::string& oneShot) const {
    int n = 0;
    for (const auto& line : java.CallLog())
      n += line.rfind("vibrator.vibrate(", 0) == 0 && line.find(oneShot) != std::string::npos ? 1 : 0;
    return n;
  }
};
const std::string kLight = "createOneShot(20L, 50)";
const std::string kMedium = "createOneShot(30L, 60)";

class GemTest : public ::testing::Test {
 protected:
  rp::testing::TempDir assets;
  std::unique_ptr<Vibrations> vibrations = std::make_unique<Vibrations>();
  std::unique_ptr<GameHarness> h;
  void SetUp() override {
    testing::WriteLevelPack(assets.Path(), 2, OneMoveLeft);
    HarnessOptions o;
    o.assetsDir = assets.Path();
    o.level = 1;
    h = std::make_unique<GameHarness>(o);
    ASSERT_TRUE(h->ok());
    ASSERT_TRUE(h->driver().PlayMove(3, 0, false));
    // The move's own pulses come before the award's.
    mediumBefore = vibrations->Count(kMedium);
    lightBefore = vibrations->Count(kLight);
    // Stops right after the frame in which the level is found solved and the award begins.
    ASSERT_TRUE(h->rt().RunUntil([&] { return h->game().Moves().completed(); }, 120));
  }
  int mediumBefore = 0, lightBefore = 0;
  void TearDown() override { h.reset(); }
  std::string Label() { return h->game().Ui().texts().at("gemcount").front()->text; }
  bool NextShown() { return h->game().button("nextlevel").front()->activeInHierarchy(); }
};

TEST_F(GemTest, TwelveHoopsGiveTwelveGemsOneAtATimeAndTheLastShowsTheNextButton) {
  std::vector<std::string> labels;
  int shownAt = -1;
  for (int f = 2; f <= 60 * 4 && shownAt < 0; ++f) {
    h->Frames(1);
    if (labels.empty() || labels.back() != Label()) labels.push_back(Label());
    if (NextShown()) shownAt = f;
  }
  EXPECT_EQ(h->Stored("gemcount", 0), 12);
  std::vector<std::string> expected;
  for (int v = 0; v <= 12; ++v) expected.push_back(std::to_string(v));
  EXPECT_EQ(labels, expected);
  // 1.6 + 0.1 x 11 = 2.7 s after the award began, give or take a frame per wait.
  EXPECT_NEAR((shownAt - 1) / 60.0f, 2.7f, 13 / 60.0f);
  // Confetti: three medium pulses; then one light pulse per gem as it leaves its hoop.
  EXPECT_EQ(vibrations->Count(kMedium) - mediumBefore, 3);
  EXPECT_EQ(vibrations->Count(kLight) - lightBefore, 12);
  // Every hoop ends shrunk to half its scale and switched off.
  for (auto& hoop : Hoop::pool) {
    EXPECT_FALSE(hoop->go->activeSelf());
    EXPECT_NEAR(hoop->go->localScale().x, 0.5f, 1e-5);
  }
}

TEST_F(GemTest, AVideoAwardAfterALevelAwardAddsFiftyWithOnePulsePerLandingGem) {
  h->Seconds(4);
  ASSERT_EQ(h->Stored("gemcount", 0), 12);
  int lightAtVideo = vibrations->Count(kLight);
  h->game().RewardGems(50);
  h->Seconds(2.5f);
  EXPECT_EQ(h->Stored("gemcount", 0), 62);
  EXPECT_EQ(vibrations->Count(kLight) - lightAtVideo, 50);
  EXPECT_EQ(Label(), "62");
}

TEST_F(GemTest, OverlappingAwardsAndSpendingAllAddUp) {
  Util::Int("gemcount", 300);
  h->Seconds(1.3f);  // the level's gems have started to land
  h->game().RewardGems(50);
  h->game().UnlockRandom();  // spends 300 while both awards fly
  h->Seconds(5);
  EXPECT_EQ(h->Stored("gemcount", 0), 300 + 12 + 50 - 300);
}

TEST_F(GemTest, LeavingTheLevelDuringTheAwardLosesNoGemAndCrashesNothing) {
  h->Seconds(1.25f);  // a few gems are on their way
  int before = h->Stored("gemcount", 0);
  ASSERT_LT(before, 12);
  h->game().StartLevel();  // the hoops the award was taking are destroyed
  h->Seconds(4);
  // The award pays every gem of the solved level; the restarted board, unsolved, pays nothing.
  EXPECT_EQ(h->Stored("gemcount", 0), 12);
}

}  // namespace
}  // namespace game
