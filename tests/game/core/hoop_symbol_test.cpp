// Colour symbols through real taps: the pause page's switch shows every hoop's own shape at once
// and hides them again, keeps the choice across a restart, and the shape stays on the ring's near
// side, square to the camera, while its hoop spins and flies.
#include <set>

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "game/core/hoop_symbol.h"
#include "game/moves/move_controller.h"
#include "game/ui/registry.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using testing::GameHarness;
using testing::HarnessOptions;

// Every one of the twelve colours on three full posts of capacity 4, and a fourth post empty.
rp::nrbf::Level AllColours(int) {
  rp::nrbf::Level l;
  l.vialContents = {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {-1, -1, -1, -1}};
  l.vialPositions = {{-2.475f, 0}, {-0.825f, 0}, {0.825f, 0}, {2.475f, 0}};
  return l;
}
enum { A, B, C, D };

class HoopSymbolTest : public ::testing::Test {
 protected:
  rp::testing::TempDir assets, data;
  std::unique_ptr<GameHarness> h;
  void SetUp() override { testing::WriteLevelPack(assets.Path(), 3, AllColours); }
  void Start() {
    h.reset();  // one game at a time: a harness's teardown resets the static state
    HarnessOptions o;
    o.assetsDir = assets.Path();
    o.dataDir = data.Path();
    o.level = 2;
    h = std::make_unique<GameHarness>(o);
    ASSERT_TRUE(h->ok());
    ASSERT_TRUE(d().WaitSettled());
  }
  BoardDriver& d() { return h->driver(); }
  Game& g() { return h->game(); }
  std::string Label() { return g().Ui().texts().at("symbolsstate").at(0)->text; }
  static rp::Node* Symbol(const HoopRef& hoop) {
    for (rp::Node* c : hoop->go->children())
      if (c->name() == kSymbolNode) return c;
    return nullptr;
  }
  // How many of the board's hoops show their symbol.
  int Shown() {
    int n = 0;
    for (const HoopRef& hoop : Hoop::pool) {
      rp::Node* s = Symbol(hoop);
      n += s && s->activeInHierarchy() && s->GetComponent<rp::SpriteRenderer>();
    }
    return n;
  }
  void Switch() {
    ASSERT_TRUE(d().PressButton("symbols"));
    h->Frames(1);
  }
};

TEST_F(HoopSymbolTest, TheSwitchShowsEveryColoursOwnShapeAtOnceAndHidesThemAgain) {
  Start();
  ASSERT_EQ(Hoop::pool.size(), 12u);
  EXPECT_EQ(Shown(), 0) << "symbols are off until the player turns them on";
  ASSERT_TRUE(d().PressButton("burger"));
  h->Frames(1);
  EXPECT_EQ(Label(), "symbols: off");

  Switch();
  EXPECT_EQ(Label(), "symbols: on");
  EXPECT_EQ(h->Stored("symbols", -1), 1);
  ASSERT_TRUE(d().PressButton("resume"));
  h->Frames(1);
  EXPECT_EQ(Shown(), 12);
  std::set<std::string> sprites;
  for (const HoopRef& hoop : Hoop::pool) {
    auto* sprite = Symbol(hoop)->GetComponent<rp::SpriteRenderer>();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->sprite, SymbolSprite(hoop->color));
    sprites.insert(sprite->sprite);
  }
  EXPECT_EQ(sprites.size(), 12u) << "two colours share a shape";

  ASSERT_TRUE(d().PressButton("burger"));
  h->Frames(1);
  EXPECT_EQ(Label(), "symbols: on");
  Switch();
  EXPECT_EQ(Label(), "symbols: off");
  EXPECT_EQ(h->Stored("symbols", -1), 0);
  ASSERT_TRUE(d().PressButton("resume"));
  h->Frames(1);
  EXPECT_EQ(Shown(), 0);
}

TEST_F(HoopSymbolTest, TheChoiceSurvivesARestartAndComesWithEveryNewBoard) {
  Start();
  Util::Int("vibration", 0);
  ASSERT_TRUE(d().PressButton("burger"));
  h->Frames(1);
  Switch();
  ASSERT_EQ(h->Stored("symbols", -1), 1);

  Start();
  EXPECT_TRUE(Util::SymbolsOn());
  EXPECT_EQ(Shown(), 12) << "symbols on, stored, but the restarted game's hoops show none";
  EXPECT_EQ(h->Stored("vibration", 1), 0) << "the switch touched another key";
  // A reset builds new hoops; they carry their symbols too.
  std::vector<rp::Node*> before;
  for (const HoopRef& hoop : Hoop::pool) before.push_back(hoop->go.get());
  ASSERT_TRUE(d().PressButton("reset"));
  ASSERT_TRUE(d().WaitSettled());
  ASSERT_EQ(Hoop::pool.size(), 12u);
  EXPECT_NE(Hoop::pool.front()->go.get(), before.front()) << "the reset kept the old hoops";
  EXPECT_EQ(Shown(), 12);
}

TEST_F(HoopSymbolTest, TheShapeStaysOnTheNearSideSquareToTheCameraWhileItsHoopSpinsAndFlies) {
  Start();
  Util::SetSymbolsOn(true);
  rp::Camera* cam = g().MainCamera();
  ASSERT_NE(cam, nullptr);
  HoopRef hoop = Post::pool.at(A)->hoops.back();
  rp::Node* symbol = Symbol(hoop);
  ASSERT_NE(symbol, nullptr);
  auto screen = [&](glm::vec3 w) { return glm::vec2(cam->WorldToScreenPoint(w)); };
  int frames = 0;
  std::set<float> turns;
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    ++frames;
    rp::Node* n = hoop->go.get();
    turns.insert(glm::eulerAngles(n->rotation()).y);
    // Square to the camera whatever the hoop's turn.
    EXPECT_GT(std::abs(glm::dot(symbol->rotation(), cam->node()->rotation())), 0.9999f);
    // In front of every part of the hoop, on the vertical through its near side, within the
    // tube's height on screen of the ring's nearest point.
    glm::vec3 nearest(0, 0, 1e9f);
    for (auto* r : n->GetComponentsInChildren<rp::MeshRenderer>()) {
      glm::mat4 m = r->node()->localToWorld();
      for (const glm::vec3& v : r->node()->GetComponent<rp::MeshFilter>()->mesh->vertices()) {
        glm::vec3 w(m * glm::vec4(v, 1));
        if (w.z < nearest.z) nearest = w;
      }
    }
    glm::vec3 at = symbol->position();
    EXPECT_LT(at.z, nearest.z);
    glm::vec2 s = screen(at), front = screen({n->position().x, n->position().y, nearest.z});
    EXPECT_NEAR(s.x, front.x, 2.0f);
    float tube = screen({n->position().x, n->position().y + 0.095f, nearest.z}).y - front.y;
    EXPECT_NEAR(s.y, front.y, tube);
  };
  check("at rest");
  d().TapPost(A);
  for (int f = 0; f < 20; ++f) {
    h->Frames(1);
    check("lifted");
  }
  ASSERT_FALSE(g().Moves().activeHoops().empty());
  d().TapPost(D);
  for (int f = 0; f < 12 && hoop->transfering; ++f) {
    h->Frames(1);
    check("in flight");
  }
  ASSERT_TRUE(d().WaitSettled());
  check("landed");
  EXPECT_EQ(Post::pool.at(D)->hoops.back(), hoop);
  EXPECT_GT(turns.size(), 10u) << "the hoop never spun, so the test saw only one turn";
}

TEST(SymbolTint, StandsOutAgainstEveryHoopColour) {
  // WCAG's relative luminance and contrast ratio.
  auto luminance = [](rp::Color c) {
    auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
  };
  auto contrast = [&](rp::Color a, rp::Color b) {
    float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
  };
  GameHarness h;
  ASSERT_TRUE(h.ok());
  const auto& colours = h.game().hoopColorValues;
  ASSERT_EQ(colours.size(), 12u);
  for (size_t i = 0; i < colours.size(); ++i) {
    rp::Color tint = SymbolTint(colours[i]);
    rp::Color other = tint.r > 0.5f ? rp::Color(0.106f, 0.133f, 0.188f, 1) : rp::Color(1, 1, 1, 1);
    EXPECT_GE(contrast(tint, colours[i]), 3.0f) << "colour " << i;
    EXPECT_GE(contrast(tint, colours[i]), contrast(other, colours[i])) << "colour " << i << " got the weaker tint";
  }
  // The light and the dark ends of the palette take opposite tints.
  EXPECT_LT(SymbolTint(colours[2]).r, 0.5f) << "Yellow takes the dark tint";
  EXPECT_GT(SymbolTint(colours[3]).r, 0.5f) << "Blue takes white";
}

}  // namespace
}  // namespace game
