// What a player sees of a move beyond the move: a post that refuses a hoop shakes, and a post just
// filled with one colour glows once.
#include <gtest/gtest.h>

#include "engine/render/mesh_renderer.h"
#include "game/core/board_feedback.h"
#include "game/motion/node_extension.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

namespace NE = NodeExtension;
using testing::GameHarness;
using testing::HarnessOptions;

// A: three red and room for one; B: full of blue; C: one red.
rp::nrbf::Level Board(int) {
  rp::nrbf::Level l;
  l.vialContents = {{-1, 0, 0, 0}, {3, 3, 3, 3}, {-1, -1, -1, 0}};
  l.vialPositions = {{-1.65f, 0}, {0, 0}, {1.65f, 0}};
  return l;
}
constexpr int A = 0, B = 1, C = 2;

class BoardFeedbackTest : public ::testing::Test {
 protected:
  rp::testing::TempDir assets;
  std::unique_ptr<GameHarness> h;
  void SetUp() override {
    testing::WriteLevelPack(assets.Path(), 2, Board);
    HarnessOptions o;
    o.assetsDir = assets.Path();
    o.level = 1;
    h = std::make_unique<GameHarness>(o);
    ASSERT_TRUE(h->ok());
    ASSERT_TRUE(h->driver().WaitSettled());
  }
  void TearDown() override { h.reset(); }
  PostRef P(int i) { return Post::pool.at(size_t(i)); }
  rp::Node* Body(int i) { return NE::Child(NE::Child(P(i)->go.get(), "obj"), "vis"); }
  // How far the hoops of a post are brightened towards white, 0 when they show their own colour.
  float Glow(int i) {
    float most = 0;
    for (const HoopRef& hoop : P(i)->hoops) {
      rp::Color base = h->game().hoopColorValues.at(size_t(hoop->color));
      for (auto* r : hoop->go->GetComponentsInChildren<rp::MeshRenderer>()) {
        if (r->node()->name() == "no") continue;
        glm::vec3 c = glm::vec3(r->material()->color), b = glm::vec3(base);
        most = std::max(most, glm::length(c - b) / std::max(1e-3f, glm::length(glm::vec3(1) - b)));
      }
    }
    return most;
  }
};

TEST_F(BoardFeedbackTest, ATapOnAFullPostShakesItAndTheHoopGoesHome) {
  const glm::vec3 rest = Body(B)->localPosition();
  const glm::vec3 floor = NE::Child(P(B)->go.get(), "floor")->position();
  h->driver().TapPost(C);
  h->Frames(8);
  h->driver().TapPost(B);
  float widest = 0;
  for (int f = 0; f < 30; ++f) {
    h->Frames(1);
    widest = std::max(widest, std::abs(Body(B)->localPosition().x - rest.x));
    // Only the drawn body moves: what holds the hoops up stays put.
    EXPECT_EQ(NE::Child(P(B)->go.get(), "floor")->position(), floor);
  }
  EXPECT_GT(widest, 0.05f) << "the full post did not shake";
  EXPECT_EQ(Body(B)->localPosition(), rest) << "the shake did not end where it began";
  ASSERT_TRUE(h->driver().WaitSettled());
  EXPECT_EQ(h->driver().BoardLine(), "R R R . | B B B B | R . . .");
  // A post that takes the hoop does not shake.
  h->driver().TapPost(C);
  h->Frames(8);
  const glm::vec3 restA = Body(A)->localPosition();
  h->driver().TapPost(A);
  for (int f = 0; f < 30; ++f) {
    h->Frames(1);
    EXPECT_EQ(Body(A)->localPosition(), restA);
  }
}

TEST_F(BoardFeedbackTest, APostFilledWithOneColourGlowsOnceWhenItsLastHoopLands) {
  // Full of one colour from the start: no glow until a move fills a post.
  h->Frames(30);
  EXPECT_EQ(Glow(B), 0);
  h->driver().TapPost(C);
  h->Frames(8);
  h->driver().TapPost(A);
  float brightest = 0;
  int frames = int((0.3f + kGlowDelay + kGlowSeconds) * 60) + 10;
  for (int f = 0; f < frames; ++f) {
    h->Frames(1);
    brightest = std::max(brightest, Glow(A));
    EXPECT_EQ(Glow(B), 0) << "only the post just filled glows";
  }
  EXPECT_GT(brightest, 0.3f) << "the filled post did not glow";
  EXPECT_EQ(Glow(A), 0) << "the glow did not end in the hoops' own colour";
}

}  // namespace
}  // namespace game
