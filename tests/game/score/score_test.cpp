// Moves against the proven par through real presses: the count on the game page (undo does not
// take a move back off it), the stars on the ending page, the best stars per level in the real
// settings file across restarts, and no par where the pack proves none.
#include <gtest/gtest.h>

#include "engine/prefs/settings_store.h"
#include "engine/ui/image.h"
#include "formats/nrbf/level.h"
#include "game/rules/replay.h"
#include "game/rules/pack_record.h"
#include "game/score/stars.h"
#include "tests/support/fixtures.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using testing::GameHarness;
using testing::HarnessOptions;

TEST(Stars, ThreeAtParTwoWithinHalfAgainOneBeyond) {
  struct Case {
    int moves, par, stars;
  };
  for (Case c : {Case{4, 4, 3}, Case{5, 4, 2}, Case{6, 4, 2}, Case{7, 4, 1}, Case{8, 4, 1}, Case{13, 9, 2}, Case{14, 9, 1},
                 Case{1, 1, 3}, Case{2, 1, 1}, Case{3, 2, 2}})
    EXPECT_EQ(StarsFor(c.moves, c.par), c.stars) << c.moves << " moves, par " << c.par;
}

// The game's view of the record: pars only where they are proven, solutions only where they read.
TEST(Stars, PackRecordListsOnlyProvenParsAndTheirSolutions) {
  rp::rules::PackRecord record;
  std::string why;
  ASSERT_TRUE(rp::rules::ReadPackRecord(R"([{"file": "data1.bytes", "moves": 4, "shortest": true},
                                 {"file": "data2.bytes", "moves": 30, "shortest": false, "solution": [[0, 1]]},
                                 {"file": "data3.bytes", "moves": 12},
                                 {"file": "other.bytes", "moves": 5, "shortest": true},
                                 {"file": "data4x.bytes", "moves": 5, "shortest": true},
                                 {"file": "data5.bytes", "moves": "7", "shortest": true},
                                 {"file": "data12.bytes", "moves": 13, "shortest": true}, 3,
                                 {"file": "data20.bytes", "moves": 2, "shortest": true, "solution": [[0, 2], [1, 63]]},
                                 {"file": "data21.bytes", "moves": 2, "shortest": true, "solution": [[0, 2]]}])",
                             record, why));
  std::map<int, int> pars;
  for (int level = 1; level <= 30; ++level)
    if (auto par = record.ProvenPar(level)) pars[level] = *par;
  // A damaged solution leaves the par standing; only the solution is dropped.
  EXPECT_EQ(pars, (std::map<int, int>{{1, 4}, {12, 13}, {20, 2}, {21, 2}}));
  ASSERT_NE(record.ProvenSolution(20), nullptr);
  EXPECT_EQ(*record.ProvenSolution(20), (std::vector<rp::rules::Move>{{0, 2}, {1, 63}}));
  EXPECT_EQ(record.ProvenSolution(21), nullptr);
  EXPECT_EQ(record.ProvenSolution(2), nullptr);
  EXPECT_EQ(record.warnings.size(), 4u) << ::testing::PrintToString(record.warnings);
  for (const char* bad : {"", "{\"file\": 1}", "[{\"file\": \"data1.bytes\""}) {
    EXPECT_FALSE(rp::rules::ReadPackRecord(bad, record, why)) << bad;
    EXPECT_FALSE(record.ProvenPar(1));
  }
}

// What the hint starts from on every proven level: the committed record, read as the game reads
// it, lists a solution for each proven par, as long as the par, that solves the level's own board.
TEST(Stars, TheCommittedPackListsASolutionOfItsParForEveryProvenLevel) {
  auto dir = rp::testing::SourceDir() / "assets" / "levels";
  auto bytes = rp::testing::ReadBytes(dir / "pack.json");
  rp::rules::PackRecord record;
  std::string why;
  ASSERT_TRUE(rp::rules::ReadPackRecord(std::string(bytes.begin(), bytes.end()), record, why)) << why;
  EXPECT_TRUE(record.warnings.empty()) << record.warnings.front();
  ASSERT_GE(record.entries.size(), 100u);
  for (const rp::rules::PackEntry& e : record.entries) {
    SCOPED_TRACE("level " + std::to_string(e.level));
    if (!e.shortest) continue;
    const int level = e.level, par = e.moves;
    EXPECT_EQ(e.solutionFault, "");
    const std::vector<rp::rules::Move>* solution = record.ProvenSolution(level);
    ASSERT_NE(solution, nullptr);
    EXPECT_EQ(int(solution->size()), par);
    auto read = rp::nrbf::ReadLevel(rp::testing::ReadBytes(dir / ("data" + std::to_string(level) + ".bytes")));
    ASSERT_TRUE(read) << read.error();
    rp::rules::Board board;
    ASSERT_TRUE(rp::rules::BoardFromLevel(read.value(), board, why)) << why;
    EXPECT_TRUE(rp::rules::ReplaysToSolved(board, *solution, why)) << why;
  }
}

std::vector<rp::Node*> Stars(Game& g) {
  std::vector<rp::Node*> out;
  for (const char* n : {"star1", "star2", "star3"})
    for (rp::Node* s : g.image(n)) out.push_back(s);
  return out;
}

std::string MovesLabel(GameHarness& h) { return h.scene().Find("_moves")->GetComponent<rp::Text>()->text; }

// Solves the level from where it stands with the solver's moves, then waits for the ending page.
void SolveFromHere(GameHarness& h) {
  rp::rules::Solution s = rp::rules::SolveBoard(Post::RestingBoard(), {300.0});
  ASSERT_EQ(s.status, rp::rules::Solution::Status::Proven);
  for (rp::rules::Move m : s.moves) ASSERT_TRUE(h.driver().PlayMove(m.from, m.to, false));
  ASSERT_TRUE(h.driver().WaitSettled());
  h.Seconds(0.6f);
  ASSERT_TRUE(h.game().page("ending")->activeInHierarchy());
}

TEST(Score, StarsForParParPlusOneAndTwiceParAndTheBestSurvivesARestart) {
  rp::testing::TempDir data;
  // Level 1's proven par is 4. Each wasted move is a move and its undo: undo keeps the count.
  struct Run {
    int wasted, moves, stars, best;
  };
  for (Run r : {Run{4, 8, 1, 1}, Run{1, 5, 2, 2}, Run{0, 4, 3, 3}, Run{4, 8, 1, 3}}) {
    SCOPED_TRACE(std::to_string(r.moves) + " moves");
    HarnessOptions o;
    o.level = 1;
    o.dataDir = data.Path();
    GameHarness h(o);
    ASSERT_TRUE(h.ok());
    ASSERT_TRUE(h.driver().WaitSettled());
    EXPECT_EQ(MovesLabel(h), "moves 0 \u2022 par 4");
    rp::rules::Move first = rp::rules::SolveBoard(Post::RestingBoard(), {300.0}).moves.at(0);
    for (int i = 0; i < r.wasted; ++i) {
      ASSERT_TRUE(h.driver().PlayMove(first.from, first.to));
      ASSERT_TRUE(h.driver().PressButton("undo"));
      ASSERT_TRUE(h.driver().WaitSettled());
    }
    EXPECT_EQ(MovesLabel(h), "moves " + std::to_string(r.wasted) + " \u2022 par 4");
    SolveFromHere(h);
    EXPECT_EQ(h.game().Score().moves, r.moves);
    EXPECT_EQ(h.game().Score().stars, r.stars);
    auto stars = Stars(h.game());
    ASSERT_EQ(stars.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(stars[size_t(i)]->activeInHierarchy());
      rp::Color c = stars[size_t(i)]->GetComponent<rp::Image>()->color;
      // Earned stars are gold and opaque, the rest faint.
      EXPECT_EQ(c.a == 1.0f && c.b < 0.5f, i < r.stars) << "star " << i + 1;
    }
    EXPECT_EQ(h.Stored("stars1", 0), r.best);
    // The gems land and are stored as before.
    h.Seconds(3);
  }
  // In the file itself, beside the keys that were there before, untouched.
  rp::SettingsStore store = rp::SettingsStore::Open(data.Path());
  EXPECT_EQ(store.GetInt("stars1", 0), 3);
  EXPECT_FALSE(store.HasKey("stars2"));
  EXPECT_EQ(store.GetInt("level", 0), 1);
  EXPECT_GT(store.GetInt("gemcount", 0), 0);
}

TEST(Score, WithoutAProvenParTheCountStandsAloneAndNoStarsShow) {
  // No pack record at all, and one that cannot be read: the game plays on either way.
  for (const char* record : {"", "not json"}) {
    SCOPED_TRACE(record);
    rp::testing::TempDir assets;
    testing::WriteLevelPack(assets.Path(), 2, [](int) { return testing::ThreePosts({0, 0, 0, 3}, {3, 3, 3, 0}); });
    if (*record) std::ofstream(assets.Path() / "levels" / "pack.json") << record;
    HarnessOptions o;
    o.level = 1;
    o.assetsDir = assets.Path();
    GameHarness h(o);
    ASSERT_TRUE(h.ok());
    EXPECT_TRUE(*record ? h.log().ContainsPrefix("pack: the level record cannot be read")
                        : h.log().Contains("pack: no level record; no level shows a par"));
    ASSERT_TRUE(h.driver().WaitSettled());
    EXPECT_EQ(MovesLabel(h), "moves 0");
    ASSERT_TRUE(h.driver().PlayMove(0, 2));
    EXPECT_EQ(MovesLabel(h), "moves 1");
    SolveFromHere(h);
    EXPECT_FALSE(h.game().Score().par);
    for (rp::Node* s : Stars(h.game())) EXPECT_FALSE(s->activeInHierarchy());
    EXPECT_EQ(h.Stored("stars1", -1), -1);
  }
}

}  // namespace
}  // namespace game
