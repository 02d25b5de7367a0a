#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "game/ads/ad_broker.h"
#include "game/ads/ads_manager.h"
#include "game/components/pulsar.h"
#include "game/components/rotato.h"
#include "game/motion/node_extension.h"
#include "game/ui/registry.h"
#include "plugins/ads/ad_sdk.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

namespace NE = NodeExtension;
using testing::GameHarness;
using testing::HarnessOptions;

// The real game on a data folder that outlives one run, over a simulated ad network whose
// loads either always or never fill, with a video that counts down in a few milliseconds.
class StoreTest : public ::testing::Test {
 protected:
  rp::testing::TempDir data;
  std::shared_ptr<rp::ads::AdSdk> network;
  std::unique_ptr<GameHarness> h;

  // `stored` runs before the scene loads, so the game starts on those stored values.
  void Start(bool adsFill, std::function<void()> stored = {}) {
    h.reset();
    rp::ads::AdSdkConfig config;
    config.loadLatency = std::chrono::milliseconds(2);
    config.fillRate = adsFill ? 1.0 : 0.0;
    config.rewardedCountdownSeconds = 0.02;
    network = std::make_shared<rp::ads::AdSdk>(config);
    HarnessOptions o;
    o.dataDir = data.Path();
    o.beforeLoad = [this, stored](rp::Runtime&) {
      AdBroker::UseNetwork(network);
      if (stored) stored();
    };
    h = std::make_unique<GameHarness>(o);
    ASSERT_TRUE(h->ok());
  }
  Game& g() { return h->game(); }
  rp::Scene& scene() { return h->scene(); }
  // Steps frames until `done` holds, for at most five seconds of wall time.
  bool StepUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      h->Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  void OpenStore() {
    ASSERT_TRUE(h->driver().PressButton("store"));
    ASSERT_TRUE(g().page("store")->activeSelf());
  }

  std::vector<rp::Node*> Cells() { return NE::Children(g().image("grid").at(0)); }
  rp::Node* Cell(int k) { return Cells().at(static_cast<size_t>(k)); }
  rp::Node* Part(int k, const char* name) { return NE::Child(Cell(k), name); }
  bool OutlineOn(int k) { return Part(k, "outline")->activeSelf(); }
  // The cells whose outline is shown, as one number per cell.
  std::vector<int> Outlined() {
    std::vector<int> out;
    for (int k = 0; k < static_cast<int>(Cells().size()); ++k)
      if (OutlineOn(k)) out.push_back(k);
    return out;
  }
  rp::Node* Button(const std::string& name) { return g().button(name).at(0); }
  rp::Color Tint(const std::string& name) { return Button(name)->GetComponent<rp::Image>()->color; }
  float Speed(const std::string& name) { return Button(name)->GetComponent<Pulsar>()->speed; }
  bool Darkpanel() { return g().image("darkpanel").at(0)->activeSelf(); }
  int Gems() { return h->Stored("gemcount", 0); }
  static void Own(std::initializer_list<int> skins) {
    for (int s : skins) Util::Bool("unlock" + std::to_string(s), true);
  }
  // Which skin template the board's hoops were cloned from: each skin has its own child tree.
  static std::string BoardSkin() {
    std::string skin;
    for (const auto& hoop : Hoop::pool) {
      rp::Node* obj = NE::Child(hoop->go.get(), "obj");
      std::string s = !obj ? "hoop" : NE::Child(obj, "upper") ? "hoop_hoop" : NE::Child(obj, "bead0") ? "hoop_sphere" : "other";
      if (!skin.empty() && s != skin) return "mixed";
      skin = s;
    }
    return skin;
  }
};

void ExpectColor(rp::Color got, rp::Color want, const std::string& what) {
  EXPECT_EQ(got.r, want.r) << what;
  EXPECT_EQ(got.g, want.g) << what;
  EXPECT_EQ(got.b, want.b) << what;
  EXPECT_EQ(got.a, want.a) << what;
}

TEST_F(StoreTest, AFreshInstallOwnsAndChoosesSkinZeroAndLocksTheRest) {
  Start(/*adsFill=*/false);
  OpenStore();
  ASSERT_EQ(Cells().size(), 9u);
  for (int k = 0; k < 9; ++k) {
    SCOPED_TRACE("cell " + std::to_string(k));
    rp::Node* item = Part(k, "item");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(OutlineOn(k), k == 0);
    EXPECT_EQ(item->GetComponent<Rotato>()->on, k == 0);
    EXPECT_EQ(item->activeSelf(), k == 0);
    EXPECT_EQ(Part(k, "lock")->activeSelf(), k != 0);
  }
  ExpectColor(Part(0, "outline")->GetComponent<rp::Image>()->color, g().brown, "outline");
  EXPECT_EQ(g().image("headerpaper").at(0)->GetComponent<rp::Image>()->sprite, Cell(0)->GetComponent<rp::Image>()->sprite);
  ExpectColor(Tint("unlock random"), g().disabledColor, "unlock random");
  EXPECT_EQ(Speed("unlock random"), 0);
  // No video loads on this network.
  ExpectColor(Tint("watch video"), g().disabledColor, "watch video");
  EXPECT_EQ(Speed("watch video"), 0);
  EXPECT_FALSE(h->log().ContainsPrefix("store model template missing"));
}

TEST_F(StoreTest, EachCellHoldsItsSkinsModelInTheSkinsColourAndTheModelsStayPut) {
  // The colour of each skin's model, by skin; the parts named "no" keep the template's own.
  const BallColor colours[9] = {BallColor::DarkGreen, BallColor::Yellow, BallColor::Pink,
                                BallColor::LightGrey, BallColor::Cornflower, BallColor::Magenta,
                                BallColor::Orange,    BallColor::DarkGreen, BallColor::Yellow};
  Start(false, [] { Own({1, 2, 3, 4, 5, 6, 7, 8}); });
  OpenStore();
  h->Seconds(1);
  for (int k = 0; k < 9; ++k) {
    SCOPED_TRACE("cell " + std::to_string(k));
    rp::Node* item = Part(k, "item");
    rp::Node* source = scene().Find(Hoop::kTemplateNames[k]);
    // The model sits inside its cell on the screen and fills a fair part of it.
    auto corners = Cell(k)->GetComponent<rp::UIRect>()->WorldCorners();
    glm::vec2 lo = h->driver().ScreenOf(corners[0]), hi = h->driver().ScreenOf(corners[2]);
    glm::vec2 mlo(1e9f), mhi(-1e9f);
    for (rp::MeshRenderer* r : item->GetComponentsInChildren<rp::MeshRenderer>(false)) {
      rp::Bounds b = r->bounds();
      for (int c = 0; c < 8; ++c) {
        glm::vec3 p = b.center + b.extents * glm::vec3(c & 1 ? 1 : -1, c & 2 ? 1 : -1, c & 4 ? 1 : -1);
        glm::vec2 sp = h->driver().ScreenOf(p);
        mlo = glm::min(mlo, sp);
        mhi = glm::max(mhi, sp);
      }
    }
    EXPECT_TRUE(mlo.x > lo.x && mlo.y > lo.y && mhi.x < hi.x && mhi.y < hi.y);
    EXPECT_GT(mhi.x - mlo.x, 0.3f * (hi.x - lo.x));
    // Same tree as the skin's template, at the cell, not falling.
    EXPECT_EQ(NE::Children(item).size(), NE::Children(source).size());
    EXPECT_EQ(item->localPosition(), glm::vec3(0, 0, -30));
    EXPECT_TRUE(item->GetComponent<rp::RigidBody>()->isKinematic());
    const rp::Color want = g().hoopColorValues.at(static_cast<size_t>(colours[k]));
    auto mine = item->GetComponentsInChildren<rp::MeshRenderer>(false);
    auto theirs = source->GetComponentsInChildren<rp::MeshRenderer>(false);
    ASSERT_EQ(mine.size(), theirs.size());
    ASSERT_FALSE(mine.empty());
    for (size_t r = 0; r < mine.size(); ++r) {
      if (mine[r]->node()->name() == "no") {
        ExpectColor(mine[r]->sharedMaterial()->color, theirs[r]->sharedMaterial()->color, "part kept");
        continue;
      }
      ASSERT_EQ(mine[r]->sharedMaterials.size(), 3u);
      for (const auto& m : mine[r]->sharedMaterials) ExpectColor(m->color, want, "model");
    }
  }
}

TEST_F(StoreTest, TheButtonsSignalWhatCanBeBoughtAndWhetherAVideoIsReady) {
  struct Case {
    const char* what;
    int gems;
    bool allOwned;
    bool video;
    bool unlockLit;
    float unlockSpeed;
    bool videoLit;
    float videoSpeed;
  };
  const Case cases[] = {
      {"poor, no video", 299, false, false, false, 0, false, 0},
      {"rich, no video", 300, false, false, true, 0.5f, false, 0},
      {"rich, video ready", 300, false, true, true, 0.5f, true, 0},
      {"poor, video ready", 0, false, true, false, 0, true, 0.5f},
      {"rich, all owned, video ready", 900, true, true, false, 0, true, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.video, [c] {
      Util::Int("gemcount", c.gems);
      if (c.allOwned) Own({1, 2, 3, 4, 5, 6, 7, 8});
    });
    if (c.video) {
      ASSERT_TRUE(StepUntil([] { return AdsManager::IsRewardedReady(); }));
    }
    OpenStore();
    ExpectColor(Tint("unlock random"), c.unlockLit ? g().buttonColor : g().disabledColor, "unlock random");
    EXPECT_EQ(Speed("unlock random"), c.unlockSpeed);
    ExpectColor(Tint("watch video"), c.videoLit ? g().buttonColor : g().disabledColor, "watch video");
    EXPECT_EQ(Speed("watch video"), c.videoSpeed);
  }
}

TEST_F(StoreTest, UnlockRandomWithoutEnoughGemsOrWithoutALockedSkinDoesNothing) {
  struct Case {
    const char* what;
    int gems;
    bool allOwned;
  };
  for (const Case& c : {Case{"299 gems", 299, false}, Case{"all owned", 1000, true}}) {
    SCOPED_TRACE(c.what);
    Start(false, [c] {
      Util::Int("gemcount", c.gems);
      if (c.allOwned) Own({1, 2, 3, 4, 5, 6, 7, 8});
    });
    OpenStore();
    ASSERT_TRUE(h->driver().PressButton("unlock random"));
    h->Seconds(4);
    EXPECT_EQ(Gems(), c.gems);
    EXPECT_FALSE(Darkpanel());
    EXPECT_EQ(h->Stored("paperIndex", 0), 0);
    EXPECT_EQ(Outlined(), std::vector<int>{0});
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(g().IsUnlocked(k), c.allOwned) << k;
  }
}

TEST_F(StoreTest, UnlockRandomPaysHopsTwentyTimesAndUnlocksAndChoosesTheLastHighlightedSkin) {
  Start(false, [] { Util::Int("gemcount", 300); });
  OpenStore();
  std::vector<glm::vec3> rests;
  for (rp::Node* c : Cells()) rests.push_back(NE::Child(c, "item")->localScale());
  ASSERT_TRUE(h->driver().PressButton("unlock random"));
  EXPECT_EQ(Gems(), 0);
  EXPECT_TRUE(Darkpanel());
  // The skin is stored with the payment; the reveal shows which one it is.
  int stored = -1;
  for (int k = 1; k <= 8; ++k)
    if (g().IsUnlocked(k)) stored = k;
  EXPECT_NE(stored, -1);
  EXPECT_EQ(h->Stored("paperIndex", 0), stored);
  // The outline was on the chosen skin 0 before the press; every hop moves it to another locked cell.
  std::vector<int> last{0};
  int moves = 0, frames = 0;
  while (Darkpanel() && frames < 600) {
    auto now = Outlined();
    ASSERT_EQ(now.size(), 1u) << "frame " << frames;
    EXPECT_NE(now[0], 0);
    if (now != last) ++moves;
    last = now;
    h->Frames(1);
    ++frames;
  }
  ASSERT_FALSE(Darkpanel());
  EXPECT_EQ(moves, 20);
  // The waits add up to 3.1525 s; each one ends on the first frame after it ran out.
  float seconds = frames / 60.0f;
  EXPECT_GE(seconds, 3.1525f - 1 / 60.0f);
  EXPECT_LE(seconds, 3.1525f + 21 / 60.0f);
  const int s = last[0];
  EXPECT_EQ(s, stored) << "the last hop shows the skin that was stored";
  EXPECT_TRUE(g().IsUnlocked(s));
  for (int k = 1; k <= 8; ++k)
    EXPECT_EQ(g().IsUnlocked(k), k == s) << k;
  EXPECT_EQ(h->Stored("paperIndex", 0), s);
  EXPECT_FALSE(Darkpanel());
  EXPECT_EQ(Outlined(), std::vector<int>{s});
  EXPECT_FALSE(Part(s, "lock")->activeSelf());
  EXPECT_TRUE(Part(s, "item")->activeSelf());
  EXPECT_TRUE(Part(s, "item")->GetComponent<Rotato>()->on);
  EXPECT_FALSE(Part(0, "item")->GetComponent<Rotato>()->on);
  // Nothing more is affordable, so the button goes dark again.
  ExpectColor(Tint("unlock random"), g().disabledColor, "unlock random");
  // The new skin's model pulses to 1.3 times its scale and back; the pulse began with the unlock.
  rp::Node* item = Part(s, "item");
  glm::vec3 rest = rests.at(static_cast<size_t>(s));
  float peak = item->localScale().x / rest.x;
  for (int f = 0; f < 30; ++f) {
    h->Frames(1);
    peak = std::max(peak, item->localScale().x / rest.x);
  }
  EXPECT_NEAR(peak, 1.3f, 0.02f);
  EXPECT_EQ(item->localScale(), rest);
}

// Two reveals at once would both work from the same stored flags and could pay twice for one
// skin; the dark panel takes every tap on the store while the highlight hops.
TEST_F(StoreTest, TheDarkPanelKeepsTheStoreFromBeingPressedDuringTheReveal) {
  Start(false, [] { Util::Int("gemcount", 600); });
  OpenStore();
  ASSERT_TRUE(h->driver().PressButton("unlock random"));
  ASSERT_TRUE(Darkpanel());
  ASSERT_TRUE(h->driver().PressButton("unlock random"));
  ASSERT_TRUE(h->driver().PressButton("home"));
  EXPECT_EQ(Gems(), 300);
  EXPECT_TRUE(g().page("store")->activeSelf());
  h->Seconds(4);
  int owned = 0;
  for (int k = 1; k <= 8; ++k) owned += g().IsUnlocked(k) ? 1 : 0;
  EXPECT_EQ(owned, 1);
  // Once the reveal is over the store answers again.
  ASSERT_TRUE(h->driver().PressButton("unlock random"));
  EXPECT_EQ(Gems(), 0);
}

TEST_F(StoreTest, WithOneLockedSkinLeftEveryHopLandsOnIt) {
  Start(false, [] {
    Util::Int("gemcount", 350);
    Own({1, 2, 3, 4, 6, 7, 8});
  });
  OpenStore();
  ASSERT_TRUE(h->driver().PressButton("unlock random"));
  EXPECT_EQ(Gems(), 50);
  int frames = 0;
  while (Darkpanel() && frames < 600) {
    ASSERT_EQ(Outlined(), std::vector<int>{5}) << "frame " << frames;
    h->Frames(1);
    ++frames;
  }
  EXPECT_TRUE(g().IsUnlocked(5));
  EXPECT_GT(frames, 150);  // the whole reveal played
  EXPECT_EQ(h->Stored("paperIndex", 0), 5);
}

// The game ends a second into the reveal; the next start finds the gems spent and the skin owned
// and chosen, in the same settings file.
TEST_F(StoreTest, QuittingDuringTheRevealKeepsTheSkinThatWasPaidFor) {
  Start(false, [] { Util::Int("gemcount", 340); });
  OpenStore();
  ASSERT_TRUE(h->driver().PressButton("unlock random"));
  h->Seconds(1);
  ASSERT_TRUE(Darkpanel()) << "the reveal should still be running";
  Start(false);
  EXPECT_EQ(Gems(), 40);
  std::vector<int> owned;
  for (int k = 1; k <= 8; ++k)
    if (g().IsUnlocked(k)) owned.push_back(k);
  ASSERT_EQ(owned.size(), 1u);
  EXPECT_EQ(h->Stored("paperIndex", 0), owned[0]);
  OpenStore();
  EXPECT_FALSE(Part(owned[0], "lock")->activeSelf());
  EXPECT_EQ(Outlined(), owned);
}

TEST_F(StoreTest, PressingAnOwnedCellChoosesItAndPressingItAgainPlaysWithThatSkin) {
  Start(false, [] { Own({3}); });
  EXPECT_EQ(BoardSkin(), "hoop");
  OpenStore();
  ASSERT_TRUE(h->driver().PressButton("paperunlock(3)"));
  EXPECT_EQ(h->Stored("paperIndex", 0), 3);
  EXPECT_EQ(Outlined(), std::vector<int>{3});
  EXPECT_EQ(g().image("headerpaper").at(0)->GetComponent<rp::Image>()->sprite, Cell(3)->GetComponent<rp::Image>()->sprite);
  EXPECT_TRUE(g().page("store")->activeSelf());
  EXPECT_TRUE(Part(3, "item")->GetComponent<Rotato>()->on);
  // The board waits hidden under the store, still with the old skin.
  EXPECT_EQ(BoardSkin(), "hoop");
  for (const auto& hoop : Hoop::pool) EXPECT_FALSE(hoop->go->activeSelf());

  ASSERT_TRUE(h->driver().PressButton("paperunlock(3)"));
  EXPECT_FALSE(g().page("store")->activeSelf());
  EXPECT_TRUE(g().page("game")->activeSelf());
  EXPECT_TRUE(h->log().Contains("hide store"));
  ASSERT_FALSE(Hoop::pool.empty());
  EXPECT_EQ(BoardSkin(), "hoop_hoop");
  for (const auto& hoop : Hoop::pool) EXPECT_TRUE(hoop->go->activeInHierarchy());
  for (const auto& post : Post::pool) EXPECT_TRUE(post->go->activeInHierarchy());
}

TEST_F(StoreTest, ALockedCellOnlyPulsesItsHiddenModel) {
  Start(false);
  OpenStore();
  rp::Node* item = Part(4, "item");
  glm::vec3 rest = item->localScale();
  ASSERT_TRUE(h->driver().PressButton("paperunlock(4)"));
  EXPECT_GT(item->localScale().x, rest.x);
  EXPECT_FALSE(item->activeSelf());
  EXPECT_EQ(h->Stored("paperIndex", 0), 0);
  EXPECT_EQ(Outlined(), std::vector<int>{0});
  EXPECT_TRUE(g().page("store")->activeSelf());
  h->Seconds(0.5f);
  EXPECT_EQ(item->localScale(), rest);
}

TEST_F(StoreTest, HomeRestartsTheLevelFromItsFirstLayoutAndASecondOpeningMakesNoMoreModels) {
  Start(false);
  const std::string initial = h->driver().BoardLine();
  // Any move changes the layout: the top hoop of the first filled post onto another with room.
  int from = -1, to = -1;
  for (int i = 0; i < static_cast<int>(Post::pool.size()) && to < 0; ++i)
    for (int j = 0; j < static_cast<int>(Post::pool.size()) && from < 0; ++j)
      if (i != j && !Post::pool[i]->hoops.empty() && !Post::pool[j]->Full()) from = i, to = j;
  ASSERT_GE(from, 0);
  ASSERT_TRUE(h->driver().PlayMove(from, to));
  ASSERT_NE(h->driver().BoardLine(), initial);
  OpenStore();
  ASSERT_TRUE(h->driver().PressButton("home"));
  EXPECT_FALSE(g().page("store")->activeSelf());
  EXPECT_EQ(h->driver().BoardLine(), initial);
  for (const auto& hoop : Hoop::pool) EXPECT_TRUE(hoop->go->activeInHierarchy());

  auto items = [&] {
    size_t n = 0;
    for (rp::Node* c : Cells())
      for (rp::Node* child : NE::Children(c)) n += child->name() == "item" ? 1 : 0;
    return n;
  };
  EXPECT_EQ(items(), 9u);
  OpenStore();
  EXPECT_EQ(items(), 9u);
  EXPECT_EQ(Outlined(), std::vector<int>{0});
}

TEST_F(StoreTest, WatchVideoStoresFiftyGemsOnceAndTheCounterClimbsOneForEachLandingGem) {
  Start(true, [] { Util::Int("gemcount", 7); });
  ASSERT_TRUE(StepUntil([] { return AdsManager::IsRewardedReady(); }));
  OpenStore();
  ASSERT_TRUE(h->driver().PressButton("watch video"));
  EXPECT_TRUE(h->log().Contains("tavlet:rewardedAdIIAd"));
  EXPECT_FALSE(h->log().Contains("tavlet:rewardedAdIIAd2"));
  auto flyingGems = [&] {
    size_t n = 0;
    for (rp::Node* c : NE::Children(scene().Find("Canvas"))) n += c->name() == "gemobject" ? 1 : 0;
    return n - 1;  // the template
  };
  // The video plays, grants its reward and closes on the network's thread; the award waits for
  // the main thread to hear of the reward and then of the close, a frame later.
  ASSERT_TRUE(network->WaitIdle());
  EXPECT_EQ(flyingGems(), 0u);
  h->Frames(2);
  EXPECT_EQ(flyingGems(), 1u);
  EXPECT_EQ(Gems(), 57) << "the reward is stored when it is earned, in one write";
  auto shown = [&] { return std::stoi(g().Ui().texts().at("gemcount").front()->text); };
  int last = shown();
  EXPECT_LE(last, 8);
  bool steps = true;
  ASSERT_TRUE(StepUntil([&] {
    int now = shown();
    steps &= now == last || now == last + 1;
    last = now;
    return now >= 57;
  }));
  EXPECT_TRUE(steps) << "the count jumped by more than one gem in a frame";
  ASSERT_TRUE(network->WaitIdle());
  h->Seconds(2);
  EXPECT_EQ(Gems(), 57);
  EXPECT_EQ(g().Ui().texts().at("gemcount").front()->text, "57");
}

TEST_F(StoreTest, ACellNameWithoutAReadableNumberIsLoggedAndChangesNothing) {
  for (const char* name : {"paperunlock(x)", "paperunlock()", "paperunlock", "paperunlock(4x)"}) {
    SCOPED_TRACE(name);
    Start(false, [] { Own({4}); });
    OpenStore();
    // The listener holds the node, so the new name is the one the press reports.
    Cell(4)->SetName(name);
    h->log().Clear();
    ASSERT_TRUE(h->driver().PressButton("paperunlock(4)"));
    EXPECT_TRUE(h->log().Contains(name));
    EXPECT_TRUE(h->log().ContainsPrefix("store cell without a readable skin number: "));
    EXPECT_EQ(h->Stored("paperIndex", 0), 0);
    EXPECT_EQ(Outlined(), std::vector<int>{0});
    EXPECT_TRUE(g().page("store")->activeSelf());
  }
}

TEST_F(StoreTest, TheChoiceAndTheUnlocksSurviveARestart) {
  Start(false, [] { Util::Int("gemcount", 300); });
  OpenStore();
  ASSERT_TRUE(h->driver().PressButton("unlock random"));
  h->Seconds(4);
  int s = h->Stored("paperIndex", 0);
  ASSERT_GE(s, 1);
  ASSERT_TRUE(g().IsUnlocked(s));

  Start(false);
  EXPECT_EQ(h->Stored("paperIndex", 0), s);
  EXPECT_EQ(Gems(), 0);
  OpenStore();
  EXPECT_EQ(Outlined(), std::vector<int>{s});
  for (int k = 0; k < 9; ++k) EXPECT_EQ(Part(k, "lock")->activeSelf(), k != 0 && k != s) << k;
  // Leaving by home builds the board with the stored skin.
  ASSERT_TRUE(h->driver().PressButton("home"));
  rp::Node* first = Hoop::pool.at(0)->go.get();
  EXPECT_NE(NE::Child(first, "obj"), nullptr) << "skin " << s << " has an obj subtree, skin 0 has none";
}

}  // namespace
}  // namespace game
