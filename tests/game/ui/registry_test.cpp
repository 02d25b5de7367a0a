/*
 * Builds tiny UI trees by hand and checks how the game turns node names into lookup keys for
 * labels, images, pages and buttons. Each test adds its nodes first and then calls EstablishUI,
 * which collects them; the lookups and UpdateGems afterwards work on what that call found. The
 * captured log serves as a second witness, showing which names were registered and which buttons
 * reached the game.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/prefs/settings_store.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/core/game.h"
#include "game/core/util.h"
#include "game/registration.h"
#include "game/ui/registry.h"
#include "tests/support/temp_dir.h"

namespace game {
namespace {

// A canvas made in code, so each naming rule can be shown on the smallest scene.
class RegistryTest : public ::testing::Test {
 protected:
  // Declared before the scene so that it is destroyed after it: the scene holds the settings store
  // opened on this folder.
  rp::testing::TempDir dir;
  rp::Scene scene;
  rp::Node* canvas = nullptr;
  Game* game = nullptr;
  rp::CaptureSink log;

  void SetUp() override {
    ResetStaticState();
    scene.ProvideService(std::make_shared<rp::SettingsStore>(rp::SettingsStore::Open(dir.Path())));
    canvas = scene.CreateNode("Canvas");
    game = scene.CreateNode("Game")->AddComponent<Game>();
  }
  // A null parent means the canvas, so nodes land in the UI tree unless a test nests them.
  rp::Node* Add(const std::string& name, rp::Node* parent = nullptr) { return scene.CreateNode(name, parent ? parent : canvas); }
  template <class T>
  T* With(const std::string& name, rp::Node* parent = nullptr) {
    return Add(name, parent)->AddComponent<T>();
  }
};

TEST_F(RegistryTest, UnderscoreKeysForLabelsAndImages) {
  auto* a = With<rp::Text>("_gemcount");
  auto* b = With<rp::Text>("_gemcount_store");
  auto* plain = With<rp::Text>("gemcount");
  auto* rich = With<rp::RichText>("_gemcount_rich");
  // One node carrying both components is filed twice under "level#", once as an image and once as
  // a text.
  rp::Node* both = Add("_level#");
  both->AddComponent<rp::Image>();
  both->AddComponent<rp::Text>();
  game->EstablishUI();
  // The key is the part between the first underscore and the next, so "_gemcount_store" also
  // answers to "gemcount". The explicit std::string matters: a bare literal would prefer
  // converting to bool, the form used below to hide labels.
  game->text("gemcount", std::string("42"));
  EXPECT_EQ(a->text, "42");
  EXPECT_EQ(b->text, "42");
  EXPECT_EQ(rich->text, "42");
  EXPECT_EQ(plain->text, "");  // no leading "_": not registered
  EXPECT_EQ(game->image("level#"), std::vector<rp::Node*>{both});
  EXPECT_EQ(game->Ui().texts().at("level#").size(), 1u);
  game->text("gemcount", false);
  EXPECT_FALSE(a->node()->activeSelf());
  EXPECT_FALSE(rich->node()->activeSelf());
  EXPECT_TRUE(plain->node()->activeSelf());
  EXPECT_TRUE(log.Contains("got text: _gemcount_rich"));
}

TEST_F(RegistryTest, PagesEndWithASpaceAndPageAndMayStartInactive) {
  rp::Node* store = Add("store page");
  store->AddComponent<rp::Image>();
  store->SetActive(false);
  rp::Node* two = Add("game over page");
  two->AddComponent<rp::Image>();
  Add("storepage")->AddComponent<rp::Image>();
  Add("page")->AddComponent<rp::Image>();
  game->EstablishUI();
  EXPECT_EQ(game->page("store"), store);
  EXPECT_EQ(game->page("gameover"), two);
  // "storepage" and "page" lack the space before "page", so of four candidates two count.
  EXPECT_EQ(game->Ui().pages().size(), 2u);
  // Each piece before "page" is logged as it is joined.
  EXPECT_TRUE(log.Contains("game"));
  EXPECT_TRUE(log.Contains("over"));
  // A page's image is offered to the underscore rule too; its name does not start with "_".
  EXPECT_TRUE(game->image("store").empty());
}

TEST_F(RegistryTest, ButtonsByFullNameAllWiredToOnButtonWithTheirOwnNode) {
  rp::Node* page = Add("settings page");
  page->AddComponent<rp::Image>();
  rp::Node* first = Add("resume", page);
  first->AddComponent<rp::Image>();
  auto* b1 = first->AddComponent<rp::Button>();
  rp::Node* second = Add("resume");
  auto* b2 = second->AddComponent<rp::Button>();
  auto* other = With<rp::Button>("Store");
  Add("game page")->AddComponent<rp::Image>();
  game->EstablishUI();
  // Vector equality also checks order: the button nested in the earlier page comes first.
  EXPECT_EQ(game->button("resume"), (std::vector<rp::Node*>{first, second}));
  // Lookup is case-sensitive; the only such button is named "Store".
  EXPECT_TRUE(game->button("store").empty());
  // The lists are fresh copies every time.
  auto list = game->button("resume");
  list.clear();
  EXPECT_EQ(game->button("resume").size(), 2u);
  // Drops what EstablishUI logged, so the counts below come from the clicks alone.
  log.Clear();
  b1->Click();
  b2->Click();
  other->Click();
  EXPECT_EQ(log.Count("resume"), 2);
  EXPECT_EQ(log.Count("Store"), 1);
}

TEST_F(RegistryTest, TheGemCounterShowsTheStoredCountAndZeroWhenNothingIsStored) {
  auto* label = With<rp::Text>("_gemcount");
  game->EstablishUI();
  game->UpdateGems();
  EXPECT_EQ(label->text, "0");
  // Writes the stored value; the second UpdateGems reads it again and shows plain digits without
  // separators.
  Util::Int("gemcount", 1234567);
  game->UpdateGems();
  EXPECT_EQ(label->text, "1234567");
}

}  // namespace
}  // namespace game
