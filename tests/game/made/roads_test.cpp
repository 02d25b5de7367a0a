// The day's puzzle, the endless road and a replayed level, played through real taps on the real
// game: the page of roads opens from the level label, the board made is the one the rule makes
// for the date or number, a solve keeps its stars where that road keeps them, and neither a
// replay nor a second solve of a day earns gems or moves the stored level. The date comes from
// the game's hook, never the clock.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "game/core/game.h"
#include "game/core/post.h"
#include "game/made/made_progress.h"
#include "game/progress/keys.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using rp::rules::Date;
using testing::GameHarness;

std::string Label(Game& g, const std::string& key) { return g.Ui().texts.at(key).front()->text; }
bool Shown(Game& g, const std::string& key) { return g.Ui().texts.at(key).front()->node()->activeInHierarchy(); }

class Roads : public ::testing::Test {
 protected:
  GameHarness h;
  Game& g() { return h.game(); }
  BoardDriver& d() { return h.driver(); }

  // Frames until the level being made has started on the board.
  void WaitMade() {
    for (int f = 0; f < 600 && g().Making(); ++f) h.Frames(1);
    ASSERT_FALSE(g().Making());
    h.Frames(1);
  }
  // Solves the board by taps and waits for the ending's next-level button.
  void SolveToEnding() {
    ASSERT_TRUE(SolveCurrentLevel(h.rt()));
    auto next = g().button("nextlevel");
    for (int f = 0; f < 60 * 12 && !next.front()->activeInHierarchy(); ++f) h.Frames(1);
    ASSERT_TRUE(next.front()->activeInHierarchy());
  }
  void PlayDailyOn(Date date) {
    g().SetToday(date);
    ASSERT_TRUE(d().PressButton("levels"));
    ASSERT_TRUE(g().page("levels")->activeInHierarchy());
    ASSERT_TRUE(d().PressButton("daily"));
    WaitMade();
  }
};

TEST_F(Roads, TheDaysPuzzleIsTheRulesAndTheStreakCountsDaysInARow) {
  ASSERT_TRUE(h.ok());
  int gems = h.Stored(keys::kGemCount, 0);
  PlayDailyOn({2027, 1, 4});
  // The board is the day's puzzle of that date, as the rule makes it, with its proven par.
  rp::rules::MadeLevel expected = rp::rules::MakeDaily({2027, 1, 4});
  rp::rules::Board board;
  std::string why;
  ASSERT_TRUE(rp::rules::BoardFromLevel(expected.level, board, why));
  EXPECT_EQ(Post::RestingBoard().posts, board.posts);
  EXPECT_EQ(Label(g(), "level#"), "today's puzzle");
  EXPECT_EQ(g().Score().par, expected.par);
  SolveToEnding();
  int hoops = int(Hoop::pool.size());
  EXPECT_EQ(h.Stored(keys::kGemCount, 0), gems + hoops);
  EXPECT_EQ(h.Stored(keys::DailyStars("2027-01-04"), 0), 3);
  EXPECT_EQ(h.Stored(keys::kLevel, 1), 1);
  ASSERT_TRUE(d().PressButton("nextlevel"));
  EXPECT_EQ(g().CurrentRoad(), Road::Numbered);
  EXPECT_EQ(Label(g(), "level#"), "level 1");

  // Each day: the date played, the count the roads page shows before it, the count after.
  struct Day {
    Date date;
    const char* before;
    int after;
  } days[] = {
      {{2027, 1, 5}, "1 day in a row", 2},
      {{2027, 1, 7}, "no days in a row yet", 1},  // 6 January missed
  };
  for (const auto& day : days) {
    SCOPED_TRACE(rp::rules::FormatDate(day.date));
    g().SetToday(day.date);
    ASSERT_TRUE(d().PressButton("levels"));
    EXPECT_EQ(Label(g(), "dailystate"), day.before);
    ASSERT_TRUE(d().PressButton("daily"));
    WaitMade();
    SolveToEnding();
    EXPECT_EQ(MadeProgress(Util::Settings()).Streak(day.date), day.after);
    ASSERT_TRUE(d().PressButton("nextlevel"));
  }

  // The same day again: no gems, the next button at once, the stars kept.
  gems = h.Stored(keys::kGemCount, 0);
  PlayDailyOn({2027, 1, 7});
  SolveToEnding();
  EXPECT_EQ(h.Stored(keys::kGemCount, 0), gems);
  EXPECT_EQ(MadeProgress(Util::Settings()).Streak({2027, 1, 7}), 1);
  EXPECT_EQ(h.Stored(keys::kLevel, 1), 1);
}

TEST_F(Roads, TheEndlessRoadMakesEachLevelFromItsNumberAndMovesOn) {
  ASSERT_TRUE(h.ok());
  int gems = h.Stored(keys::kGemCount, 0);
  ASSERT_TRUE(d().PressButton("levels"));
  EXPECT_EQ(Label(g(), "endlessstate"), "level 1");
  ASSERT_TRUE(d().PressButton("endless"));
  EXPECT_TRUE(Shown(g(), "making"));
  WaitMade();
  EXPECT_FALSE(Shown(g(), "making"));
  EXPECT_EQ(Label(g(), "level#"), "endless 1");
  EXPECT_EQ(g().Score().par, rp::rules::MakeEndless(1).par);
  SolveToEnding();
  EXPECT_EQ(h.Stored(keys::kGemCount, 0), gems + int(Hoop::pool.size()));
  EXPECT_EQ(h.Stored(keys::EndlessStars(1), 0), 3);
  EXPECT_EQ(h.Stored(keys::kEndlessLevel, 1), 2);
  ASSERT_TRUE(d().PressButton("nextlevel"));
  WaitMade();
  EXPECT_EQ(Label(g(), "level#"), "endless 2");
  rp::rules::Board board;
  std::string why;
  ASSERT_TRUE(rp::rules::BoardFromLevel(rp::rules::MakeEndless(2).level, board, why));
  EXPECT_EQ(Post::RestingBoard().posts, board.posts);
  EXPECT_EQ(h.Stored(keys::kLevel, 1), 1);
}

// The back key closes the roads page, back to the board as it was.
TEST_F(Roads, TheBackKeyClosesTheRoadsPage) {
  ASSERT_TRUE(h.ok());
  std::string board = d().BoardLine();
  ASSERT_TRUE(d().PressButton("levels"));
  ASSERT_TRUE(g().page("levels")->activeInHierarchy());
  h.scene().Service<rp::Input>().PressBack();
  h.Frames(2);
  EXPECT_FALSE(g().page("levels")->activeInHierarchy());
  EXPECT_TRUE(g().page("game")->activeInHierarchy());
  EXPECT_EQ(d().BoardLine(), board);
}

TEST(RoadsReplay, AReplayKeepsTheBetterStarsAndLeavesTheStoredLevelAndGems) {
  GameHarness h(testing::HarnessOptions{.level = 5});
  ASSERT_TRUE(h.ok());
  Util::Int(keys::Stars(2), 1);
  int gems = h.Stored(keys::kGemCount, 0);
  h.game().PlayReplay(2);
  h.Frames(1);
  EXPECT_EQ(h.game().CurrentRoad(), Road::Replay);
  EXPECT_EQ(h.game().Ui().texts.at("level#").front()->text, "level 2");
  ASSERT_TRUE(SolveCurrentLevel(h.rt()));
  auto next = h.game().button("nextlevel");
  for (int f = 0; f < 60 * 4 && !next.front()->activeInHierarchy(); ++f) h.Frames(1);
  ASSERT_TRUE(next.front()->activeInHierarchy());
  EXPECT_EQ(h.Stored(keys::Stars(2), 0), 3);
  EXPECT_EQ(h.Stored(keys::kLevel, 1), 5);
  EXPECT_EQ(h.Stored(keys::kGemCount, 0), gems);
  ASSERT_TRUE(h.driver().PressButton("nextlevel"));
  EXPECT_EQ(h.Stored(keys::kLevel, 1), 5);
  EXPECT_EQ(h.game().Ui().texts.at("level#").front()->text, "level 5");
}

}  // namespace
}  // namespace game
