// The hint button through real presses: its move starts a shortest solution (checked with the
// solver), following it alone solves a level in its par, an answer for a board that changed
// meanwhile is dropped, and a search out of budget says so.
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "engine/render/mesh_renderer.h"
#include "game/motion/node_extension.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using testing::GameHarness;
using testing::HarnessOptions;

// The pack's proven pars of the levels used here (assets/levels/pack.json).
int PackPar(int level) {
  static const std::map<int, int> pars = {{1, 4}, {2, 9}, {7, 7}, {13, 15}, {22, 18}};
  return pars.at(level);
}

// Budgets far beyond what any machine or sanitizer needs, so the answer never depends on speed.
HintSearchDef Generous(HintSearchDef::Mode mode = HintSearchDef::Mode::Worker) {
  HintSearchDef def;
  def.mode = mode;
  def.limits.seconds = 300;
  return def;
}

class HintTest : public ::testing::Test {
 protected:
  std::unique_ptr<GameHarness> h;
  void Start(int level, HintSearchDef def = Generous()) {
    h.reset();
    HarnessOptions o;
    o.level = level;
    h = std::make_unique<GameHarness>(o);
    ASSERT_TRUE(h->ok());
    g().ConfigureHint(std::move(def));
    ASSERT_TRUE(d().WaitSettled());
  }
  BoardDriver& d() { return h->driver(); }
  Game& g() { return h->game(); }
  // Presses "hint" and steps frames until the search has answered.
  void AskHint() {
    ASSERT_TRUE(d().PressButton("hint"));
    for (int i = 0; i < 600000 && g().Hint().waiting; ++i) {
      h->Frames(1);
      if (g().Hint().waiting) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_FALSE(g().Hint().waiting) << "no answer came";
  }
  rp::Color BodyColour(int post) {
    rp::Node* vis = NodeExtension::Child(NodeExtension::Child(Post::pool.at(size_t(post))->go.get(), "obj"), "vis");
    return vis->GetComponent<rp::MeshRenderer>()->material()->color;
  }
  // Some legal move from the board as it stands.
  rp::rules::Move AnyMove() {
    rp::rules::Board b = Post::RestingBoard();
    for (int from = 0; from < b.PostCount(); ++from)
      for (int to = 0; to < b.PostCount(); ++to)
        if (b.CanMove({from, to})) return {from, to};
    ADD_FAILURE() << "no legal move";
    return {};
  }
  void PlayAnyMove() {
    rp::rules::Move m = AnyMove();
    ASSERT_TRUE(d().PlayMove(m.from, m.to));
  }
  bool LogHas(const std::string& line) { return h->log().Contains(line); }
};

TEST_F(HintTest, OnTheStartOfPackLevelsNamesAMoveThatStartsAShortestSolution) {
  for (int level : {1, 7, 13, 22}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Start(level);
    rp::rules::Board board = Post::RestingBoard();
    const rp::Color rest = BodyColour(0);
    AskHint();
    ASSERT_TRUE(g().Hint().shown) << g().Hint().note;
    rp::rules::Move m = *g().Hint().shown;
    ASSERT_TRUE(board.CanMove(m));
    board.Apply(m);
    rp::rules::Solution after = rp::rules::SolveBoard(board, {300.0});
    ASSERT_EQ(after.status, rp::rules::Solution::Status::Proven);
    EXPECT_EQ(int(after.moves.size()) + 1, PackPar(level));
    EXPECT_TRUE(LogHas("hint: post " + std::to_string(m.from + 1) + " to post " + std::to_string(m.to + 1)));

    // The two posts pulse and nothing moves; then they return to their own colour.
    std::string line = d().BoardLine();
    h->Seconds(0.3f);
    EXPECT_NE(BodyColour(m.from), rest);
    h->Seconds(0.3f);
    EXPECT_NE(BodyColour(m.to), rest);
    h->Seconds(3);
    EXPECT_EQ(BodyColour(m.from), rest);
    EXPECT_EQ(BodyColour(m.to), rest);
    EXPECT_EQ(d().BoardLine(), line);
  }
}

TEST_F(HintTest, FollowingHintsAloneSolvesALevelInItsPar) {
  // Inline is how the browser build searches; the worker is how the desktop does.
  for (auto mode : {HintSearchDef::Mode::Worker, HintSearchDef::Mode::Inline}) {
    SCOPED_TRACE(mode == HintSearchDef::Mode::Worker ? "worker" : "inline");
    Start(2, Generous(mode));
    int moves = 0;
    while (!g().Moves().completed && moves < 40) {
      AskHint();
      ASSERT_TRUE(g().Hint().shown) << "no hint after " << moves << " moves: " << g().Hint().note;
      rp::rules::Move m = *g().Hint().shown;
      ASSERT_TRUE(d().PlayMove(m.from, m.to));
      // The hint was for the board before the move: it is gone with it.
      EXPECT_FALSE(g().Hint().shown);
      ++moves;
      h->Frames(2);
    }
    EXPECT_TRUE(g().Moves().completed);
    EXPECT_EQ(moves, PackPar(2));
    EXPECT_EQ(g().Score().moves, PackPar(2));
    EXPECT_EQ(g().Score().stars, 3);
  }
}

TEST_F(HintTest, AnAnswerForABoardThatChangedMeanwhileIsDropped) {
  enum class Change { Move, Undo, Reset, NextLevel };
  for (Change change : {Change::Move, Change::Undo, Change::Reset, Change::NextLevel}) {
    SCOPED_TRACE(int(change));
    // The worker holds its answer until the board has changed.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    HintSearchDef def = Generous();
    def.beforeAnswer = [released] { released.wait(); };
    Start(2, def);
    if (change == Change::Undo) PlayAnyMove();
    ASSERT_TRUE(d().PressButton("hint"));
    h->Frames(2);
    ASSERT_TRUE(g().Hint().waiting);
    switch (change) {
      case Change::Move: PlayAnyMove(); break;
      case Change::Undo:
        ASSERT_TRUE(d().PressButton("undo"));
        ASSERT_TRUE(d().WaitSettled());
        break;
      case Change::Reset:
        ASSERT_TRUE(d().PressButton("reset"));
        ASSERT_TRUE(d().WaitSettled());
        break;
      case Change::NextLevel: g().ToNextLevel(); break;
    }
    release->set_value();
    // Long enough for the held answer to arrive and be looked at.
    for (int i = 0; i < 200; ++i) {
      h->Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(g().Hint().shown);
    EXPECT_FALSE(g().Hint().waiting);
    if (change == Change::Move || change == Change::Undo) {
      EXPECT_TRUE(LogHas("hint: the board changed during the search; its answer is dropped"));
    }
    // A fresh press answers for the board as it is now.
    g().ConfigureHint(Generous());
    AskHint();
    ASSERT_TRUE(g().Hint().shown);
    EXPECT_TRUE(Post::RestingBoard().CanMove(*g().Hint().shown));
  }
}

TEST_F(HintTest, OutOfBudgetSaysSoInsteadOfGuessing) {
  for (auto mode : {HintSearchDef::Mode::Worker, HintSearchDef::Mode::Inline}) {
    SCOPED_TRACE(mode == HintSearchDef::Mode::Worker ? "worker" : "inline");
    HintSearchDef def = Generous(mode);
    // A handful of positions proves nothing on a level of 15 moves.
    def.limits.maxPositions = 5;
    Start(13, def);
    const rp::Color rest = BodyColour(0);
    AskHint();
    EXPECT_FALSE(g().Hint().shown);
    EXPECT_EQ(g().Hint().note, "no hint: too many moves to work out");
    rp::Node* note = g().scene().Find("_hintnote");
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->activeInHierarchy());
    EXPECT_EQ(note->GetComponent<rp::Text>()->text, g().Hint().note);
    EXPECT_EQ(BodyColour(0), rest);
    // The note goes after a few seconds.
    h->Seconds(3.5f);
    EXPECT_FALSE(note->activeInHierarchy());
    // A second press searches again rather than repeating the first answer.
    AskHint();
    EXPECT_EQ(h->log().Count("hint: no shortest solution proven within the budget"), 2);
    EXPECT_TRUE(note->activeInHierarchy());
  }
}

TEST_F(HintTest, OnceUsedTheNextLevelsFirstPositionIsSearchedAheadOfThePress) {
  Start(1);
  AskHint();
  ASSERT_TRUE(g().Hint().shown);
  g().ToNextLevel();
  for (int i = 0; i < 600000 && !g().Hint().cached; ++i) {
    h->Frames(1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(g().Hint().cached);
  EXPECT_FALSE(g().Hint().display);
  // Searched ahead, shown only on the press, and then at once.
  EXPECT_FALSE(g().Hint().shown);
  ASSERT_TRUE(d().PressButton("hint"));
  ASSERT_TRUE(g().Hint().shown);
  rp::rules::Board board = Post::RestingBoard();
  board.Apply(*g().Hint().shown);
  EXPECT_EQ(int(rp::rules::SolveBoard(board, {300.0}).moves.size()) + 1, PackPar(2));
}

TEST_F(HintTest, NothingIsAskedWhileAHoopIsInHand) {
  Start(2);
  int post = AnyMove().from;
  d().TapPost(post);
  h->Frames(8);
  ASSERT_TRUE(g().HoopInHand());
  ASSERT_TRUE(d().PressButton("hint"));
  EXPECT_FALSE(g().Hint().waiting);
  d().TapPost(post);
  ASSERT_TRUE(d().WaitSettled());
  AskHint();
  EXPECT_TRUE(g().Hint().shown);
}

}  // namespace
}  // namespace game
