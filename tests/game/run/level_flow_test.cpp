#include <gtest/gtest.h>

#include <set>

#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/text.h"
#include "game/motion/node_extension.h"
#include "game/moves/move_controller.h"
#include "game/ui/registry.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

namespace NE = NodeExtension;
using testing::GameHarness;
using testing::HarnessOptions;

bool Shown(Game& g, const std::string& text) {
  for (auto& t : g.Ui().texts().at(text))
    if (t->node()->activeInHierarchy()) return true;
  return false;
}

TEST(LevelSetup, LevelOneShowsTheTutorialAndLevelTwoHidesIt) {
  GameHarness h;
  ASSERT_TRUE(h.ok());
  Game& g = h.game();
  EXPECT_TRUE(Shown(g, "tuttext"));
  EXPECT_TRUE(g.image("tutfinger").front()->activeSelf());
  EXPECT_EQ(g.Ui().texts().at("level#").front()->text, "level 1");
  EXPECT_TRUE(g.page("game")->activeSelf());
  EXPECT_FALSE(g.page("ending")->activeSelf());
  g.ToNextLevel();
  EXPECT_FALSE(Shown(g, "tuttext"));
  EXPECT_FALSE(g.image("tutfinger").front()->activeSelf());
  EXPECT_EQ(g.Ui().texts().at("level#").front()->text, "level 2");
}

TEST(LevelSetup, TheRecordIsLoggedVialBySlotAndPositionByPosition) {
  rp::testing::TempDir assets;
  testing::WriteLevelPack(assets.Path(), 2, [](int) { return testing::ThreePosts({0, -1, 3, 3}, {11, 10, 9, 8}, 1.25f); });
  HarnessOptions o;
  o.assetsDir = assets.Path();
  GameHarness h(o);
  ASSERT_TRUE(h.ok());
  auto lines = h.log().Lines();
  auto at = std::find(lines.begin(), lines.end(), "data vialcontests: 3");
  ASSERT_NE(at, lines.end());
  std::vector<std::string> expected = {"data vialcontests: 3", "vial", "Red", "Null", "Blue", "Blue", "vial", "DarkGrey", "LightGrey",
                                       "Purple", "Magenta", "vial", "Null", "Null", "Null", "Null",
                                       "vp: (-1.6, 1.2)", "vp: (0.0, 1.2)", "vp: (1.6, 1.2)"};
  ASSERT_GE(static_cast<size_t>(lines.end() - at), expected.size());
  EXPECT_EQ(std::vector<std::string>(at, at + static_cast<long>(expected.size())), expected);
}

TEST(LevelSetup, PastTheCatalogueARandomLevelIsBuiltUnderTheStoredNumber) {
  HarnessOptions o;
  o.level = 5000;
  GameHarness h(o);
  ASSERT_TRUE(h.ok());
  EXPECT_GT(Post::pool.size(), 0u);
  EXPECT_EQ(h.game().Ui().texts().at("level#").front()->text, "level 5000");
}

TEST(LevelSetup, ARestartDestroysTheOldBoardAndSwitchesTheConfettiOff) {
  GameHarness h;
  ASSERT_TRUE(h.ok());
  std::vector<rp::Handle<rp::Node>> old;
  for (auto& p : Post::pool) old.push_back(p->go);
  for (auto& x : Hoop::pool) old.push_back(x->go);
  rp::Node* confettis = h.scene().Find("confettis");
  for (rp::Node* c : NE::Children(confettis)) c->SetActive(true);
  size_t nodes = h.scene().nodeCount();
  h.game().StartLevel();
  for (auto& n : old) EXPECT_FALSE(n);
  for (rp::Node* c : NE::Children(confettis)) EXPECT_FALSE(c->activeSelf());
  h.Frames(2);
  EXPECT_EQ(h.scene().nodeCount(), nodes);  // the new board replaced the old one
}

// Playing level 1 to its end through taps, watching every frame.
TEST(LevelFlow, SolvingLevelOneRewardsOneGemPerHoopAndOffersTheNextLevel) {
  GameHarness h;
  ASSERT_TRUE(h.ok());
  Game& g = h.game();
  BoardDriver& d = h.driver();
  ASSERT_TRUE(d.WaitSettled());
  int hoops = static_cast<int>(Hoop::pool.size());
  ASSERT_GT(hoops, 0);

  auto plan = rp::rules::SolveBoard(Post::RestingBoard());
  ASSERT_EQ(plan.status, rp::rules::Solution::Status::Proven);
  for (size_t i = 0; i < plan.moves.size(); ++i) {
    auto m = plan.moves[i];
    bool last = i + 1 == plan.moves.size();
    if (!last) {
      ASSERT_TRUE(d.PlayMove(m.from, m.to)) << "move " << i;
      // Once physics has settled every hoop rests on its post, one on another.
      for (auto& p : Post::pool) {
        float y = NE::Bottom(p->go.get()).y;
        for (auto& x : p->hoops) {
          glm::vec3 pos = x->go->position();
          float height = NE::Size(x->go.get()).y;
          EXPECT_NEAR(pos.x, p->go->position().x, 0.05f);
          EXPECT_NEAR(pos.z, 0, 0.05f);
          EXPECT_NEAR(NE::Bottom(x->go.get()).y, y, 0.05f);
          y += height;
        }
      }
      continue;
    }
    // The last move: watch the frames around the solve.
    d.TapPost(m.from);
    h.Frames(8);
    d.TapPost(m.to);
  }
  int solvedFrame = -1, endingFrame = -1, nextFrame = -1;
  int startGems = h.Stored("gemcount", 0);
  std::set<std::string> labels;
  for (int f = 0; f < 60 * 8 && nextFrame < 0; ++f) {
    h.Frames(1);
    int frame = h.scene().time().frameCount;
    if (solvedFrame < 0 && g.Moves().completed()) solvedFrame = frame;
    if (endingFrame < 0 && g.page("ending")->activeSelf()) endingFrame = frame;
    labels.insert(g.Ui().texts().at("gemcount").front()->text);
    auto next = g.button("nextlevel");
    if (nextFrame < 0 && next.front()->activeInHierarchy()) nextFrame = frame;
  }
  ASSERT_GT(solvedFrame, 0);
  EXPECT_EQ(endingFrame - solvedFrame, 24);  // 0.4 s at 60 frames a second
  ASSERT_GT(nextFrame, 0);
  // The last gem lands 1.6 + 0.1 (n - 1) s after the solve, give or take a frame per wait.
  float seconds = static_cast<float>(nextFrame - solvedFrame) / 60.0f;
  EXPECT_NEAR(seconds, 1.6f + 0.1f * static_cast<float>(hoops - 1), 0.1f + 0.02f * static_cast<float>(hoops));
  EXPECT_EQ(h.Stored("gemcount", 0), startGems + hoops);
  // The counter showed every intermediate value on its way up.
  for (int v = startGems; v <= startGems + hoops; ++v) EXPECT_TRUE(labels.count(std::to_string(v))) << v;
  EXPECT_FALSE(g.Ui().texts().at("level#").front()->node()->activeSelf());
  EXPECT_FALSE(g.page("game")->activeSelf());

  ASSERT_TRUE(d.PressButton("nextlevel"));
  EXPECT_EQ(h.Stored("level", 1), 2);
  EXPECT_FALSE(Shown(g, "tuttext"));
  EXPECT_TRUE(g.page("game")->activeSelf());
  EXPECT_FALSE(g.Moves().completed());
  EXPECT_FALSE(Post::pool.empty());
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// Every hoop stands on its post's axis, one on another from the post's bottom, within 0.05, and
// its body has gone to sleep: nothing wedged part-way down or still jittering.
void ExpectStacksAtRest(const char* when) {
  for (size_t i = 0; i < Post::pool.size(); ++i) {
    const auto& p = Post::pool[i];
    float y = NE::Bottom(p->go.get()).y;
    for (size_t k = 0; k < p->hoops.size(); ++k) {
      rp::Node* n = p->hoops[k]->go.get();
      SCOPED_TRACE(std::string(when) + ": post " + std::to_string(i) + ", hoop " + std::to_string(k));
      EXPECT_NEAR(n->position().x, p->go->position().x, 0.05f);
      EXPECT_NEAR(NE::Bottom(n).y, y, 0.05f);
      EXPECT_TRUE(n->GetComponent<rp::RigidBody>()->IsSleeping());
      y += NE::Size(n).y;
    }
  }
}

// The pack's largest board (14 posts, 48 hoops): the initial stacks drop into place, and hoops
// dropped from the top of posts of every fill slide down onto the stacks.
TEST(LevelFlow, OnTheLargestBoardEveryHoopSettlesInItsStackPlace) {
  HarnessOptions o;
  o.level = 83;
  GameHarness h(o);
  ASSERT_TRUE(h.ok());
  ASSERT_EQ(Post::pool.size(), 14u);
  BoardDriver& d = h.driver();
  ASSERT_TRUE(d.WaitSettled());
  ExpectStacksAtRest("start");
  // From each post in turn to the next one with room, so targets of every height are hit.
  int moves = 0;
  for (size_t from = 0; from < Post::pool.size() && moves < 10; ++from) {
    if (Post::pool[from]->hoops.empty()) continue;
    for (size_t k = 1; k < Post::pool.size(); ++k) {
      size_t to = (from + k) % Post::pool.size();
      if (Post::pool[to]->Full()) continue;
      ASSERT_TRUE(d.PlayMove(static_cast<int>(from), static_cast<int>(to))) << from << " to " << to;
      ExpectStacksAtRest(("move " + std::to_string(moves)).c_str());
      ++moves;
      break;
    }
  }
  EXPECT_EQ(moves, 10);
}

}  // namespace
}  // namespace game
