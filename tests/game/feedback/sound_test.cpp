#include <gtest/gtest.h>

#include "engine/audio/sound.h"
#include "engine/ui/text.h"
#include "game/feedback/sound_effects.h"
#include "game/ui/registry.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using testing::GameHarness;
using testing::HarnessOptions;

// Capacity 4: A holds three reds under a blue, B three blues, C one red.
rp::nrbf::Level ThreeMoves(int) {
  rp::nrbf::Level l;
  l.vialContents = {{3, 0, 0, 0}, {-1, 3, 3, 3}, {-1, -1, -1, 0}};
  l.vialPositions = {{-1.65f, 0}, {0, 0}, {1.65f, 0}};
  return l;
}
enum { A, B, C };

class SoundTest : public ::testing::Test {
 protected:
  rp::testing::TempDir assets, data;
  std::shared_ptr<rp::CaptureSoundSink> heard = std::make_shared<rp::CaptureSoundSink>();
  std::unique_ptr<GameHarness> h;
  void SetUp() override { testing::WriteLevelPack(assets.Path(), 3, ThreeMoves); }
  void Start() {
    HarnessOptions o;
    o.assetsDir = assets.Path();
    o.dataDir = data.Path();
    o.level = 2;
    o.beforeLoad = [sink = heard](rp::Runtime& rt) { rt.scene().Service<rp::Sound>().SetSink(sink); };
    h.reset();
    heard->Clear();
    h = std::make_unique<GameHarness>(o);
    ASSERT_TRUE(h->ok());
    ASSERT_TRUE(h->driver().WaitSettled());
  }
  BoardDriver& d() { return h->driver(); }
  // A refused drop, then the solve, then the press that moves on.
  void Solve() {
    d().TapPost(C);
    h->Frames(8);
    d().TapPost(A);  // full: refused, the hoop goes home
    ASSERT_TRUE(d().WaitSettled());
    ASSERT_TRUE(d().PlayMove(A, B));
    ASSERT_TRUE(d().PlayMove(C, A, false));
    ASSERT_TRUE(h->rt().RunUntil([&] { return h->game().button("nextlevel").front()->activeInHierarchy(); }, 600));
    ASSERT_TRUE(d().PressButton("nextlevel"));
  }
  std::string SoundState() { return h->game().Ui().texts().at("soundstate").front()->text; }
};

TEST_F(SoundTest, EverySoundOfASolveInOrder) {
  Start();
  Solve();
  std::vector<std::string> expected{"lift", "refused", "drop",           // back home from a full post
                                    "lift", "drop", "post",              // B full of blue
                                    "lift", "drop", "post", "celebrate"};  // A full of red: solved
  for (int i = 0; i < 8; ++i) expected.push_back("gem");  // one per hoop
  expected.push_back("button");
  EXPECT_EQ(heard->Names(), expected);
  // Every name the game plays has a clip of its own, synthesised, short and not silent.
  for (SoundEffect e : {SoundEffect::Lift, SoundEffect::Drop, SoundEffect::Refused, SoundEffect::PostDone,
                        SoundEffect::Celebrate, SoundEffect::Gem, SoundEffect::Button}) {
    auto clip = h->scene().Service<rp::Sound>().Clip(SoundName(e));
    ASSERT_NE(clip, nullptr) << SoundName(e);
    EXPECT_GT(clip->seconds(), 0.02f) << SoundName(e);
    EXPECT_LT(clip->seconds(), 1.0f) << SoundName(e);
    float peak = 0;
    for (float s : clip->samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f) << SoundName(e);
    EXPECT_LE(peak, 1.0f) << SoundName(e);
  }
}

TEST_F(SoundTest, TheSwitchOnThePausePageSilencesTheGameAndSurvivesARestart) {
  Start();
  ASSERT_TRUE(d().PressButton("burger"));
  EXPECT_EQ(SoundState(), "sound: on");
  ASSERT_TRUE(d().PressButton("sound"));
  EXPECT_EQ(SoundState(), "sound: off");
  EXPECT_EQ(h->Stored("sound", -1), 0);
  ASSERT_TRUE(d().PressButton("resume"));
  // The presses that turned it off were heard up to the switch, and nothing after it.
  EXPECT_EQ(heard->Names(), (std::vector<std::string>{"button"}));

  Start();
  EXPECT_FALSE(Util::SoundOn());
  Solve();
  EXPECT_TRUE(heard->Names().empty());
  ASSERT_TRUE(d().PressButton("burger"));
  EXPECT_EQ(SoundState(), "sound: off");
  // Turned on again, the switch's own click is the first sound.
  ASSERT_TRUE(d().PressButton("sound"));
  EXPECT_EQ(SoundState(), "sound: on");
  EXPECT_EQ(heard->Names(), (std::vector<std::string>{"button"}));
  EXPECT_EQ(h->Stored("sound", -1), 1);
}

}  // namespace
}  // namespace game
