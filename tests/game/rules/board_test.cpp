#include "game/rules/board.h"

#include <gtest/gtest.h>

namespace rp::rules {
namespace {

nrbf::Level Posts(std::vector<std::vector<int32_t>> contents) {
  nrbf::Level level;
  level.vialContents = std::move(contents);
  level.vialPositions.resize(level.vialContents.size());
  return level;
}

TEST(Board, RecordsListTheTopFirst) {
  Board b;
  std::string why;
  ASSERT_TRUE(BoardFromLevel(Posts({{-1, 5, 10, 6}, {-1, -1, -1}}), b, why)) << why;
  EXPECT_EQ(b.capacity, (std::vector<int>{4, 3}));
  EXPECT_EQ(b.posts[0], (std::vector<int8_t>{6, 10, 5}));
  EXPECT_TRUE(b.posts[1].empty());
  EXPECT_EQ(ContentsOf(b), (std::vector<std::vector<int32_t>>{{-1, 5, 10, 6}, {-1, -1, -1}}));
}

TEST(Board, RecordsThatAreNotBoardsAreRefused) {
  const struct {
    std::vector<std::vector<int32_t>> contents;
    const char* reason;
  } cases[] = {
      {{{5, -1, 3}}, "post 0 has a hoop above an empty slot"},
      {{{-1, 2}, {12, 1}}, "post 1 has unknown colour 12"},
      {{{}}, "post 0 has capacity 0"},
  };
  for (const auto& c : cases) {
    Board b;
    std::string why;
    EXPECT_FALSE(BoardFromLevel(Posts(c.contents), b, why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

TEST(Board, MovesAndCompleteness) {
  Board b{{3, 3, 1}, {{0, 1}, {1, 1}, {}}};
  EXPECT_FALSE(b.CanMove({2, 0}));  // nothing to lift
  EXPECT_FALSE(b.CanMove({0, 0}));
  EXPECT_FALSE(b.CanMove({0, 3}));
  EXPECT_TRUE(b.CanMove({1, 0}));   // any colour goes on a post with room
  b.Apply({0, 1});
  EXPECT_FALSE(b.CanMove({0, 1}));  // full
  EXPECT_TRUE(b.IsComplete(1));
  EXPECT_TRUE(b.IsComplete(2));     // empty
  EXPECT_FALSE(b.IsComplete(0));    // one colour but not full
  EXPECT_FALSE(b.IsSolved());
  b.Apply({0, 2});
  EXPECT_TRUE(b.IsSolved());
  // A hoop lifted or flying: not at rest, so not solved, whatever the stacks left look like.
  EXPECT_FALSE(b.IsSolved(1));
}

}  // namespace
}  // namespace rp::rules
