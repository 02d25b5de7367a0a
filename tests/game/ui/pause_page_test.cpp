// The pause page through real taps on its buttons, the vibration switch kept in the settings
// store across a restart of the game, and the back key (Escape) on every page.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "game/ui/registry.h"
#include "tests/support/fake_java_bridge.h"
#include "plugins/android/java_bridge.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using testing::GameHarness;
using testing::HarnessOptions;

// Counts the pulses the game sends to an Android vibrator.
struct Vibrations {
  rp::android::FakeJavaBridge java;
  Vibrations() { rp::android::InstallJavaBridge(&java); }
  ~Vibrations() { rp::android::InstallJavaBridge(nullptr); }
  int Count() const {
    int n = 0;
    for (const auto& line : java.CallLog()) n += line.rfind("vibrator.vibrate(", 0) == 0 ? 1 : 0;
    return n;
  }
};

rp::nrbf::Level TwoMovesLeft(int) {
  rp::nrbf::Level l;
  l.vialContents = {{-1, -1, 0, 0}, {3, 3, 3, 3}, {-1, -1, 0, 0}};
  l.vialPositions = {{-1.65f, 0}, {0, 0}, {1.65f, 0}};
  return l;
}

class PausePageTest : public ::testing::Test {
 protected:
  rp::testing::TempDir assets, data;
  Vibrations vibrations;
  std::unique_ptr<GameHarness> h;

  void Start() {
    h.reset();
    testing::WriteLevelPack(assets.Path(), 3, TwoMovesLeft);
    HarnessOptions o;
    o.assetsDir = assets.Path();
    o.dataDir = data.Path();
    o.level = 2;
    h = std::make_unique<GameHarness>(o);
    ASSERT_TRUE(h->ok());
    h->Frames(2);
  }
  void TearDown() override { h.reset(); }
  Game& g() { return h->game(); }
  bool Shown(const char* page) { return g().page(page)->activeInHierarchy(); }
  void Press(const std::string& name) {
    ASSERT_TRUE(h->driver().PressButton(name)) << name << " is not shown";
    h->Frames(2);
  }
  std::string VibrationLabel() { return g().Ui().texts().at("vibrationstate").at(0)->text; }
  void Back() {
    h->scene().Service<rp::Input>().PressBack();
    h->Frames(1);
  }
};

TEST_F(PausePageTest, ResumeRestartAndTheVibrationSwitchWorkThroughTaps) {
  Start();
  const std::string start = h->driver().BoardLine();
  ASSERT_TRUE(h->driver().PlayMove(0, 2));
  ASSERT_NE(h->driver().BoardLine(), start);

  Press("burger");
  EXPECT_TRUE(Shown("settings"));
  EXPECT_EQ(VibrationLabel(), "vibration: on");
  Press("resume");
  EXPECT_FALSE(Shown("settings"));
  EXPECT_TRUE(Shown("game"));
  EXPECT_NE(h->driver().BoardLine(), start) << "resume keeps the board as it was";

  // Vibration off: the label says so, the choice is stored, and a lift gives no pulse.
  Press("burger");
  Press("vibration");
  EXPECT_EQ(VibrationLabel(), "vibration: off");
  EXPECT_EQ(h->Stored("vibration", 1), 0);
  Press("resume");
  int before = vibrations.Count();
  h->driver().TapPost(2);
  h->Frames(10);
  EXPECT_EQ(vibrations.Count(), before) << "a lift pulsed with vibration off";
  h->driver().TapPost(2);
  ASSERT_TRUE(h->driver().WaitLanded());

  // And on again: the next lift pulses.
  Press("burger");
  Press("vibration");
  EXPECT_EQ(VibrationLabel(), "vibration: on");
  EXPECT_EQ(h->Stored("vibration", 0), 1);
  Press("resume");
  before = vibrations.Count();
  h->driver().TapPost(2);
  h->Frames(10);
  EXPECT_GT(vibrations.Count(), before);
  h->driver().TapPost(2);
  ASSERT_TRUE(h->driver().WaitLanded());

  // Restart closes the page and builds the level from its start.
  Press("burger");
  Press("restart");
  EXPECT_FALSE(Shown("settings"));
  EXPECT_TRUE(Shown("game"));
  ASSERT_TRUE(h->driver().WaitSettled());
  EXPECT_EQ(h->driver().BoardLine(), start);
}

TEST_F(PausePageTest, VibrationOffSurvivesARestartOfTheGameAndLeavesTheOtherKeysAlone) {
  Start();
  Util::Int("gemcount", 42);
  Press("burger");
  Press("vibration");
  ASSERT_EQ(VibrationLabel(), "vibration: off");

  Start();  // a new game on the same data folder
  EXPECT_EQ(h->Stored("level", 0), 2);
  EXPECT_EQ(h->Stored("gemcount", 0), 42);
  Press("burger");
  EXPECT_EQ(VibrationLabel(), "vibration: off");
  Press("resume");
  int before = vibrations.Count();
  h->driver().TapPost(0);
  h->Frames(10);
  EXPECT_EQ(vibrations.Count(), before);
}

TEST_F(PausePageTest, BackKeyOpensThePausePageClosesPagesAndLeavesFromThePausePage) {
  Start();
  auto& input = h->scene().Service<rp::Input>();
  Back();
  EXPECT_TRUE(Shown("settings")) << "back on the board pauses";
  EXPECT_TRUE(h->log().Contains("burger"));
  EXPECT_FALSE(input.quitRequested());
  Back();
  EXPECT_TRUE(input.quitRequested()) << "back on the pause page leaves the game";

  Start();
  Press("store");
  ASSERT_TRUE(Shown("store"));
  Back();
  EXPECT_FALSE(Shown("store")) << "back closes the store";
  EXPECT_TRUE(Shown("game"));
  EXPECT_FALSE(h->scene().Service<rp::Input>().quitRequested());
}

// A browser's page cannot close itself: there the pause page's back key resumes play.
TEST_F(PausePageTest, BackKeyResumesFromThePausePageWhereTheGameCannotQuit) {
  Start();
  auto& input = h->scene().Service<rp::Input>();
  input.SetQuitAvailable(false);
  Back();
  ASSERT_TRUE(Shown("settings"));
  Back();
  EXPECT_FALSE(Shown("settings")) << "back closes the pause page";
  EXPECT_TRUE(Shown("game"));
  EXPECT_FALSE(input.quitRequested());
}

}  // namespace
}  // namespace game
