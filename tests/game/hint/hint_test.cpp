// The hint button through real presses: its move starts a shortest solution (checked with the
// solver), following it alone solves a level in its par, the pack's listed solution answers along
// its line without a search and a wrong one is refused, an answer for a board that changed
// meanwhile is dropped, a search out of budget says so, and leaving the level or closing the game
// stops a search under way.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/conversions.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "game/core/util.h"
#include "game/hint/hints.h"
#include "game/motion/node_extension.h"
#include "game/moves/move_controller.h"
#include "game/rules/pack_record.h"
#include "game/score/scoring.h"
#include "tests/support/fixtures.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using testing::GameHarness;
using testing::HarnessOptions;

// The pack's proven pars of the levels used here (assets/levels/pack.json).
int PackPar(int level) {
  static const std::map<int, int> pars = {{1, 4}, {2, 9}, {7, 7}, {13, 15}, {22, 18}, {110, 42}};
  return pars.at(level);
}

// Budgets far beyond what any machine or sanitizer needs, so the answer never depends on speed.
HintSearchDef Generous(HintSearchDef::Mode mode = HintSearchDef::Mode::Worker) {
  HintSearchDef def;
  def.mode = mode;
  def.limits.seconds = 300;
  return def;
}

// A budget of one position: only what the search was given ahead can be answered.
HintSearchDef NoSearch(HintSearchDef::Mode mode = HintSearchDef::Mode::Worker) {
  HintSearchDef def = Generous(mode);
  def.limits.maxPositions = 1;
  return def;
}

class HintTest : public ::testing::Test {
 protected:
  std::unique_ptr<GameHarness> h;
  void Start(int level, HintSearchDef def = Generous(), std::filesystem::path assets = {}) {
    h.reset();
    HarnessOptions o;
    o.level = level;
    o.assetsDir = assets;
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
    for (int i = 0; i < 600000 && g().Hint().waiting(); ++i) {
      h->Frames(1);
      if (g().Hint().waiting()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_FALSE(g().Hint().waiting()) << "no answer came";
  }
  rp::Color BodyColour(int post) {
    rp::Node* vis = NodeExtension::Child(NodeExtension::Child(Post::pool.at(size_t(post))->go.get(), "obj"), "vis");
    return vis->GetComponent<rp::MeshRenderer>()->material()->color;
  }
  // The mark `key` shows its own picture over post `post`, above the post's top.
  void ExpectMark(const std::string& key, const std::string& sprite, int post) {
    SCOPED_TRACE(key);
    auto marks = g().image(key);
    ASSERT_EQ(marks.size(), 1u);
    rp::Node* mark = marks.front();
    EXPECT_TRUE(mark->activeInHierarchy());
    EXPECT_EQ(mark->GetComponent<rp::Image>()->sprite, sprite);
    auto* canvas = h->scene().Find("Canvas")->GetComponent<rp::Canvas>();
    glm::vec3 top = NodeExtension::Top(Post::pool.at(size_t(post))->go.get());
    auto at = rp::WorldToCanvas(*canvas, top);
    ASSERT_TRUE(at);
    glm::vec2 placed = mark->GetComponent<rp::UIRect>()->anchoredPosition;
    EXPECT_NEAR(placed.x, at->x, 1.0f) << "the mark is not over post " << post;
    EXPECT_GT(placed.y, at->y) << "the mark is not above post " << post;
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
  std::string LogText() {
    std::string out;
    for (const std::string& line : h->log().Lines()) out += line + "\n";
    return out;
  }
  // Presses "hint" and waits, in real time, for an answer; false when none comes within a minute,
  // which only a search that does not stop when told would take.
  bool AnsweredWithinAMinute() {
    if (!d().PressButton("hint")) return false;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (g().Hint().waiting() && std::chrono::steady_clock::now() < until) {
      h->Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !g().Hint().waiting();
  }
};

TEST_F(HintTest, OnTheStartOfPackLevelsNamesAMoveThatStartsAShortestSolution) {
  for (int level : {1, 7, 13, 22}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Start(level);
    rp::rules::Board board = Post::RestingBoard();
    const rp::Color rest = BodyColour(0);
    AskHint();
    ASSERT_TRUE(g().Hint().shown()) << g().Hint().note();
    rp::rules::Move m = *g().Hint().shown();
    ASSERT_TRUE(board.CanMove(m));
    board.Apply(m);
    rp::rules::Solution after = rp::rules::SolveBoard(board, {300.0});
    ASSERT_EQ(after.status, rp::rules::Solution::Status::Proven);
    EXPECT_EQ(int(after.moves.size()) + 1, PackPar(level));
    EXPECT_TRUE(LogHas("hint: post " + std::to_string(m.from + 1) + " to post " + std::to_string(m.to + 1)));

    // Two marks told apart at a glance: a gold arrow up over the post to lift from, a teal arrow
    // down over the post to drop on, and the posts glow in those two colours. Nothing moves, and
    // they stay, however long the player looks, until the next touch.
    std::string line = d().BoardLine();
    for (float wait : {0.0f, 5.0f}) {
      h->Seconds(wait);
      ExpectMark("hintlift", "hint_lift", m.from);
      ExpectMark("hintdrop", "hint_drop", m.to);
      EXPECT_NE(BodyColour(m.from), rest);
      EXPECT_NE(BodyColour(m.to), rest);
      EXPECT_NE(BodyColour(m.from), BodyColour(m.to)) << "the two posts glow alike";
    }
    EXPECT_EQ(d().BoardLine(), line);
    // A touch anywhere (here on the top edge of the screen, where nothing answers it) takes the
    // marks away.
    d().TapScreen(glm::vec2(g().MainCamera()->pixelSize().x * 0.5f, g().MainCamera()->pixelSize().y - 4));
    EXPECT_FALSE(g().image("hintlift").front()->activeInHierarchy());
    EXPECT_FALSE(g().image("hintdrop").front()->activeInHierarchy());
    EXPECT_EQ(BodyColour(m.from), rest);
    EXPECT_EQ(BodyColour(m.to), rest);
  }
}

TEST_F(HintTest, FollowingHintsAloneSolvesALevelInItsPar) {
  // Inline is how the browser build searches; the worker is how the desktop does.
  for (auto mode : {HintSearchDef::Mode::Worker, HintSearchDef::Mode::Inline}) {
    SCOPED_TRACE(mode == HintSearchDef::Mode::Worker ? "worker" : "inline");
    Start(2, Generous(mode));
    int moves = 0;
    while (!g().Moves().completed() && moves < 40) {
      AskHint();
      ASSERT_TRUE(g().Hint().shown()) << "no hint after " << moves << " moves: " << g().Hint().note();
      rp::rules::Move m = *g().Hint().shown();
      ASSERT_TRUE(d().PlayMove(m.from, m.to));
      // The hint was for the board before the move: it is gone with it.
      EXPECT_FALSE(g().Hint().shown());
      ++moves;
      h->Frames(2);
    }
    EXPECT_TRUE(g().Moves().completed());
    EXPECT_EQ(moves, PackPar(2));
    EXPECT_EQ(g().Score().moves(), PackPar(2));
    EXPECT_EQ(g().Score().stars(), 3);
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
    ASSERT_TRUE(g().Hint().waiting());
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
    EXPECT_FALSE(g().Hint().shown());
    EXPECT_FALSE(g().Hint().waiting());
    if (change == Change::Move || change == Change::Undo) {
      EXPECT_TRUE(LogHas("hint: the board changed during the search; its answer is dropped"));
    }
    // A fresh press answers for the board as it is now.
    g().ConfigureHint(Generous());
    AskHint();
    ASSERT_TRUE(g().Hint().shown());
    EXPECT_TRUE(Post::RestingBoard().CanMove(*g().Hint().shown()));
  }
}

// Twelve colours, six of each, every post holding six different ones and one post empty: some
// seventy moves from sorted, far beyond what any search proves in an hour.
rp::nrbf::Level Tangled() {
  rp::nrbf::Level l;
  for (int post = 0; post < 13; ++post) {
    std::vector<int32_t> slots(6, -1);
    if (post < 12)
      for (int k = 0; k < 6; ++k) slots[size_t(k)] = (post + 2 * k) % 12;
    l.vialContents.push_back(slots);
    l.vialPositions.push_back({-3.3f + 1.65f * float(post % 5), 2.2f - 2.2f * float(post / 5)});
  }
  return l;
}

TEST_F(HintTest, OutOfBudgetSaysSoInsteadOfGuessing) {
  for (auto mode : {HintSearchDef::Mode::Worker, HintSearchDef::Mode::Inline}) {
    SCOPED_TRACE(mode == HintSearchDef::Mode::Worker ? "worker" : "inline");
    HintSearchDef def = Generous(mode);
    // A handful of positions proves nothing on a level of some seventy moves, and the pack lists
    // no solution for it to answer from.
    def.limits.maxPositions = 5;
    rp::testing::TempDir assets;
    testing::WriteLevelPack(assets.Path(), 2, [](int n) { return n == 1 ? Tangled() : testing::ThreePosts({0, 0, 0, 3}, {3, 3, 3, 0}); });
    Start(1, def, assets.Path());
    const rp::Color rest = BodyColour(0);
    AskHint();
    EXPECT_FALSE(g().Hint().shown());
    EXPECT_EQ(g().Hint().note(), "no hint: too many moves to work out");
    rp::Node* note = g().scene().Find("_hintnote");
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->activeInHierarchy());
    EXPECT_EQ(note->GetComponent<rp::Text>()->text, g().Hint().note());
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
  ASSERT_TRUE(g().Hint().shown());
  g().ToNextLevel();
  for (int i = 0; i < 600000 && !g().Hint().cached(); ++i) {
    h->Frames(1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(g().Hint().cached());
  EXPECT_FALSE(g().Hint().display());
  // Searched ahead, shown only on the press, and then at once.
  EXPECT_FALSE(g().Hint().shown());
  ASSERT_TRUE(d().PressButton("hint"));
  ASSERT_TRUE(g().Hint().shown());
  rp::rules::Board board = Post::RestingBoard();
  board.Apply(*g().Hint().shown());
  EXPECT_EQ(int(rp::rules::SolveBoard(board, {300.0}).moves.size()) + 1, PackPar(2));
}

TEST_F(HintTest, NothingIsAskedWhileAHoopIsInHand) {
  Start(2);
  int post = AnyMove().from;
  d().TapPost(post);
  h->Frames(8);
  ASSERT_TRUE(g().HoopInHand());
  ASSERT_TRUE(d().PressButton("hint"));
  EXPECT_FALSE(g().Hint().waiting());
  d().TapPost(post);
  ASSERT_TRUE(d().WaitSettled());
  AskHint();
  EXPECT_TRUE(g().Hint().shown());
}

TEST_F(HintTest, ThePacksLineAnswersTheHardestLevelWithoutASearch) {
  // Level 110 has the longest proven par; its first position alone takes the solver seconds. With
  // a budget of one position, every hint along the pack's line still comes, and they solve it.
  auto bytes = rp::testing::ReadBytes(rp::testing::SourceDir() / "assets" / "levels" / "pack.json");
  rp::rules::PackRecord record;
  std::string why;
  ASSERT_TRUE(rp::rules::ReadPackRecord(std::string(bytes.begin(), bytes.end()), record, why));
  ASSERT_NE(record.ProvenSolution(110), nullptr);
  const std::vector<rp::rules::Move>& line = *record.ProvenSolution(110);
  ASSERT_EQ(int(line.size()), PackPar(110));
  Start(110, NoSearch());
  int moves = 0;
  while (!g().Moves().completed() && moves < PackPar(110) + 5) {
    AskHint();
    ASSERT_TRUE(g().Hint().shown()) << "no hint after " << moves << " moves: " << g().Hint().note();
    EXPECT_EQ(*g().Hint().shown(), line.at(size_t(moves)));
    ASSERT_TRUE(d().PlayMove(g().Hint().shown()->from, g().Hint().shown()->to));
    ++moves;
  }
  EXPECT_TRUE(g().Moves().completed());
  EXPECT_EQ(moves, PackPar(110));
  EXPECT_EQ(g().Score().stars(), 3);

  // The browser's search, inline, answers along the line alike; one move off it the budget
  // decides, and says so.
  Start(110, NoSearch(HintSearchDef::Mode::Inline));
  std::vector<std::vector<std::vector<int8_t>>> onLine;
  for (rp::rules::Board walk = Post::RestingBoard(); rp::rules::Move m : line) {
    onLine.push_back(walk.posts);
    walk.Apply(m);
  }
  for (size_t k = 0; k < 2; ++k) {
    AskHint();
    ASSERT_TRUE(g().Hint().shown()) << g().Hint().note();
    EXPECT_EQ(*g().Hint().shown(), line[k]);
    ASSERT_TRUE(d().PlayMove(line[k].from, line[k].to));
  }
  rp::rules::Board board = Post::RestingBoard();
  std::optional<rp::rules::Move> off;
  for (int from = 0; from < board.PostCount() && !off; ++from)
    for (int to = 0; to < board.PostCount() && !off; ++to) {
      rp::rules::Board next = board;
      if (!board.CanMove({from, to})) continue;
      next.Apply({from, to});
      if (std::find(onLine.begin(), onLine.end(), next.posts) == onLine.end()) off = rp::rules::Move{from, to};
    }
  ASSERT_TRUE(off);
  ASSERT_TRUE(d().PlayMove(off->from, off->to));
  AskHint();
  EXPECT_FALSE(g().Hint().shown());
  EXPECT_EQ(g().Hint().note(), "no hint: too many moves to work out");
}

TEST_F(HintTest, AWrongOrDamagedListedSolutionIsRefusedAndTheHintSearches) {
  const rp::nrbf::Level level = testing::ThreePosts({0, 0, 0, 3}, {3, 3, 3, 0});
  rp::rules::Board board;
  std::string why;
  ASSERT_TRUE(rp::rules::BoardFromLevel(level, board, why));
  const std::vector<rp::rules::Move> shortest = rp::rules::SolveBoard(board, {300.0}).moves;
  ASSERT_GE(shortest.size(), 3u);
  const int par = int(shortest.size());
  auto list = [](const std::vector<rp::rules::Move>& moves) {
    std::string out = "[";
    for (size_t k = 0; k < moves.size(); ++k) out += (k ? ", [" : "[") + std::to_string(moves[k].from) + ", " + std::to_string(moves[k].to) + "]";
    return out + "]";
  };
  std::vector<rp::rules::Move> unsolved = shortest, offBoard = shortest;
  std::swap(unsolved.front(), unsolved.back());
  offBoard[1] = {0, 7};
  struct Case {
    std::string solution;
    // The warning the game gives; empty where the solution is sound.
    std::string warning;
  };
  for (const Case& c : std::vector<Case>{
           {list(shortest), ""},
           {list(offBoard), "pack: the solution listed for level 1 does not solve its board (move 2 (post 0 to 7): the board has posts 0 "
                            "to 2); the hint searches instead"},
           {list({shortest.begin(), shortest.end() - 1}),
            "pack: data1.bytes: the solution has " + std::to_string(par - 1) + " moves for a par of " + std::to_string(par) +
                "; the hint searches for that level"},
           {"\"no\"", "pack: data1.bytes: the solution is not a list of moves; the hint searches for that level"},
       }) {
    SCOPED_TRACE(c.solution);
    rp::testing::TempDir assets;
    testing::WriteLevelPack(assets.Path(), 1, [&](int) { return level; });
    std::ofstream(assets.Path() / "levels" / "pack.json")
        << R"([{"file": "data1.bytes", "moves": )" << par << R"(, "shortest": true, "solution": )" << c.solution << "}]";
    // The sound line answers with no search at all; a refused one leaves the search to answer.
    Start(1, c.warning.empty() ? NoSearch() : Generous(), assets.Path());
    if (c.warning.empty()) {
      EXPECT_FALSE(h->log().ContainsPrefix("pack: "));
    } else {
      EXPECT_TRUE(LogHas(c.warning)) << LogText();
    }
    AskHint();
    ASSERT_TRUE(g().Hint().shown()) << g().Hint().note();
    rp::rules::Board after = Post::RestingBoard();
    after.Apply(*g().Hint().shown());
    EXPECT_EQ(int(rp::rules::SolveBoard(after, {300.0}).moves.size()) + 1, par);
  }
  // A line that replays but to an unsolved board is refused at the level's start.
  {
    rp::testing::TempDir assets;
    testing::WriteLevelPack(assets.Path(), 1, [&](int) { return level; });
    std::vector<rp::rules::Move> wrong(size_t(par), rp::rules::Move{0, 2});
    for (size_t k = 1; k < wrong.size(); k += 2) wrong[k] = {2, 0};
    std::ofstream(assets.Path() / "levels" / "pack.json")
        << R"([{"file": "data1.bytes", "moves": )" << par << R"(, "shortest": true, "solution": )" << list(wrong) << "}]";
    Start(1, NoSearch(), assets.Path());
    EXPECT_TRUE(LogHas("pack: the solution listed for level 1 does not solve its board (the " + std::to_string(par) +
                       " moves leave the board unsolved); the hint searches instead"))
        << LogText();
    // Not trusted: with no budget to search, the hint says there is none rather than follow it.
    AskHint();
    EXPECT_FALSE(g().Hint().shown());
    EXPECT_EQ(g().Hint().note(), "no hint: too many moves to work out");
  }
}

TEST_F(HintTest, LeavingTheLevelOrClosingTheGameStopsASearchUnderWay) {
  // Level 1 is beyond the solver's reach; an hour's budget keeps its search running.
  rp::testing::TempDir assets;
  // Three levels: from the pack's count of levels on, the game plays a random earlier one.
  testing::WriteLevelPack(assets.Path(), 3, [](int n) { return n == 1 ? Tangled() : testing::ThreePosts({0, 0, 0, 3}, {3, 3, 3, 0}); });
  HintSearchDef hour = Generous();
  hour.limits.seconds = 3600;
  Start(1, hour, assets.Path());
  ASSERT_TRUE(d().PressButton("hint"));
  h->Frames(2);
  ASSERT_TRUE(g().Hint().waiting());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Another level: the worker is free for its first hint at once.
  Util::Int("level", 2);
  g().StartLevel();
  ASSERT_TRUE(d().WaitSettled());
  ASSERT_TRUE(AnsweredWithinAMinute());
  EXPECT_TRUE(g().Hint().shown());
  // Back to the hard level, a search under way, and the game closes.
  Util::Int("level", 1);
  g().StartLevel();
  ASSERT_TRUE(d().WaitSettled());
  ASSERT_TRUE(d().PressButton("hint"));
  h->Frames(2);
  ASSERT_TRUE(g().Hint().waiting());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto closing = std::chrono::steady_clock::now();
  h.reset();
  // A watchdog, not a measurement: waiting for the search would take its hour.
  EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(60));
}

}  // namespace
}  // namespace game
