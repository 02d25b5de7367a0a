// The limits on a level record that the game and the level tool share, and what a board that
// passes them may lack at its start.
#include "game/rules/level_limits.h"

#include <gtest/gtest.h>

namespace rp::rules {
namespace {

// The two lists are sized separately so that a case can make them disagree, as the one with 4
// vials and 3 positions does.
nrbf::Level Record(std::vector<std::vector<int32_t>> vials, size_t positions) {
  nrbf::Level l;
  l.vialContents = std::move(vials);
  for (size_t i = 0; i < positions; ++i) l.vialPositions.push_back({float(i), 0});
  return l;
}

TEST(LevelLimits, EachRecordIsRefusedMendedOrPassedAndItsStartJudged) {
  struct Case {
    const char* what;
    nrbf::Level level;
    std::vector<std::string> findings;
    bool refused;
    // This and start are compared only for records that are not refused; in the refused cases they
    // have no effect.
    size_t postsAfter;
    StartState start;
  };
  // Two empty posts of capacity 4, then one of capacity 17, a single place over the limit of 16.
  std::vector<std::vector<int32_t>> tall(2, std::vector<int32_t>(4, -1));
  tall.push_back(std::vector<int32_t>(17, -1));
  // The start is judged on what mending leaves. Without its capacity 0 post, the second record
  // keeps two full posts, so no hoop can move. With colour 40 skipped, one hoop of colour 0 and
  // two of colour 1 remain for posts of capacity 3, so neither colour can fill one.
  const Case cases[] = {
      {"sound", Record({{0, 1}, {1, 0}, {-1, -1}}, 3), {}, false, 3, StartState::Playable},
      {"capacity 0 leaves two full mixed posts", Record({{0, 3}, {3, 0}, {}}, 3),
       {": post 2 has capacity 0; left out"}, false, 2, StartState::NoLegalMove},
      {"a post taller than the limit", Record(tall, 3), {": post 2 has capacity 17 (1 to 16 allowed); refused"}, true, 3,
       StartState::NothingToSort},
      {"too many posts", Record(std::vector<std::vector<int32_t>>(65, {-1, 0}), 65),
       {" has 65 posts, more than the 64 a screen shows; refused"}, true, 65, StartState::NothingToSort},
      {"more vials than positions", Record({{0, 1}, {1, 0}, {-1, -1}, {0}}, 3),
       {" has 4 vials and 3 positions; building the posts that have both"}, false, 3, StartState::Playable},
      {"an unknown colour", Record({{-1, 0, 1}, {-1, 1, 40}, {-1, -1, -1}}, 3), {" holds an unknown colour 40; skipped"}, false, 3,
       StartState::Unsolvable},
      {"nothing to sort", Record({{0, 0}, {-1, -1}}, 2), {}, false, 2, StartState::NothingToSort},
      // Hoops with an empty slot between them rest on one another, as the game builds them.
      {"a gap in a post", Record({{0, -1, 1}, {1, 0}, {-1, -1}}, 3), {}, false, 3, StartState::Playable},
      {"colours that fill no post", Record({{0, 1}, {-1, -1, -1}}, 2), {}, false, 2, StartState::Unsolvable},
  };
  for (const Case& c : cases) {
    // The check mends the record in place, so it gets a copy and the table stays as written.
    nrbf::Level level = c.level;
    auto found = CheckRecordLimits(level);
    std::vector<std::string> texts;
    bool refused = false;
    // One refusing finding is enough to refuse the whole record, whatever the others say.
    for (const auto& f : found) texts.push_back(f.text), refused = refused || f.refused;
    EXPECT_EQ(texts, c.findings) << c.what;
    EXPECT_EQ(refused, c.refused) << c.what;
    if (refused) continue;
    EXPECT_EQ(level.vialContents.size(), c.postsAfter) << c.what;
    EXPECT_EQ(level.vialPositions.size(), c.postsAfter) << c.what;
    EXPECT_EQ(AtStart(PlayedBoard(level)), c.start) << c.what;
  }
  EXPECT_EQ(StartStateText(StartState::NoLegalMove), "has no legal move from its start");
}

}  // namespace
}  // namespace rp::rules
