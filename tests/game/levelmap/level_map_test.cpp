// The level map on the real game through real input: it opens with the current level in view,
// the wheel and a finger's drag scroll it (a drag is no tap), a tap on an earlier level plays it,
// and that replay keeps the better stars while the stored level and the gems stay as they were.
#include "game/levelmap/level_map.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/input/input.h"
#include "engine/ui/text.h"
#include "game/progress/keys.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using testing::GameHarness;
using testing::HarnessOptions;

// The row node that shows `level` now, if any.
rp::Node* RowOf(Game& g, int level) {
  for (int k = 0;; ++k) {
    auto row = g.button("maprow(" + std::to_string(k) + ")");
    if (row.empty()) return nullptr;
    if (!row.front()->activeInHierarchy()) continue;
    for (rp::Node* c : row.front()->children())
      if (auto* t = c->GetComponent<rp::Text>(); t && c->name() == "label") {
        std::string prefix = "level " + std::to_string(level);
        if (t->text == prefix || t->text.rfind(prefix + " ", 0) == 0) return row.front();
      }
  }
}

class LevelMapTest : public ::testing::Test {
 protected:
  GameHarness h{HarnessOptions{.level = 40}};
  Game& g() { return h.game(); }
  rp::Input& input() { return h.scene().Service<rp::Input>(); }
  std::vector<int> Shown() { return g().Map()->Shown(); }
  void Open() {
    ASSERT_TRUE(h.driver().PressButton("levels"));
    h.Frames(2);
    ASSERT_TRUE(g().page("levels")->activeInHierarchy());
  }
};

TEST_F(LevelMapTest, OpensOnTheCurrentLevelAndATapOnAnEarlierOnePlaysItForItsStarsAlone) {
  ASSERT_TRUE(h.ok());
  Util::Int(keys::Stars(3), 1);
  int gems = h.Stored(keys::kGemCount, 0);
  Open();
  std::vector<int> shown = Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(std::count(shown.begin(), shown.end(), 40)) << "the current level is not in view";
  // The list runs to the level after the current one, and no further.
  EXPECT_EQ(g().Map()->count(), 41);
  // Rows follow one another with no gap.
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i], shown[i - 1] + 1);

  // The wheel, turned away from the player, brings the first levels back into view.
  input().Scroll(60);
  h.Frames(1);
  EXPECT_EQ(Shown().front(), 1);
  rp::Node* row = RowOf(g(), 3);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(h.driver().PressButton(row->name()));
  h.Frames(1);
  EXPECT_EQ(g().CurrentRoad(), Road::Replay);
  EXPECT_FALSE(g().page("levels")->activeInHierarchy());
  EXPECT_EQ(g().Ui().texts.at("level#").front()->text, "level 3");
  ASSERT_TRUE(SolveCurrentLevel(h.rt()));
  auto next = g().button("nextlevel");
  for (int f = 0; f < 60 * 4 && !next.front()->activeInHierarchy(); ++f) h.Frames(1);
  ASSERT_TRUE(next.front()->activeInHierarchy());
  EXPECT_EQ(h.Stored(keys::Stars(3), 0), 3);
  EXPECT_EQ(h.Stored(keys::kLevel, 1), 40);
  EXPECT_EQ(h.Stored(keys::kGemCount, 0), gems);
  ASSERT_TRUE(h.driver().PressButton("nextlevel"));
  EXPECT_EQ(h.Stored(keys::kLevel, 1), 40);
  EXPECT_EQ(g().Ui().texts.at("level#").front()->text, "level 40");
}

TEST_F(LevelMapTest, AFingerDragScrollsTheListAndItsLiftPlaysNothing) {
  ASSERT_TRUE(h.ok());
  Open();
  int before = Shown().front();
  rp::Node* row = RowOf(g(), Shown()[Shown().size() / 2]);
  ASSERT_NE(row, nullptr);
  // Down on a row, up the screen (pixels, origin bottom left), and lifted there.
  glm::vec2 at = h.driver().ScreenOf(row->position());
  input().Press(0, at);
  h.Frames(1);
  for (int k = 1; k <= 10; ++k) {
    input().MoveTo(0, at - glm::vec2(0, 40.f * float(k)));
    h.Frames(1);
  }
  input().Release(0);
  h.Frames(2);
  EXPECT_LT(Shown().front(), before) << "a finger moving down pulls earlier levels into view";
  EXPECT_TRUE(g().page("levels")->activeInHierarchy());
  EXPECT_EQ(g().CurrentRoad(), Road::Numbered);
  // The lists's ends hold: the wheel past the last level stops at it.
  input().Scroll(-100);
  h.Frames(1);
  EXPECT_EQ(Shown().back(), 41);
}

TEST_F(LevelMapTest, TheBackKeyClosesTheMapAndTheNextLevelIsNotPlayable) {
  ASSERT_TRUE(h.ok());
  Open();
  rp::Node* next = RowOf(g(), 41);
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(h.driver().PressButton(next->name()));
  h.Frames(1);
  EXPECT_TRUE(g().page("levels")->activeInHierarchy()) << "the level after the current one cannot be played yet";
  input().PressBack();
  h.Frames(2);
  EXPECT_FALSE(g().page("levels")->activeInHierarchy());
  EXPECT_TRUE(g().page("game")->activeInHierarchy());
  EXPECT_EQ(g().Ui().texts.at("level#").front()->text, "level 40");
}

}  // namespace
}  // namespace game
