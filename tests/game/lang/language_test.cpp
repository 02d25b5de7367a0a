// The game's language: the system's at first, the pause page's switch through real taps, the
// choice kept in the settings store across a restart, and every label following at once.
#include <gtest/gtest.h>

#include "engine/core/languages.h"
#include "engine/ui/text.h"
#include "game/lang/texts.h"
#include "game/progress/keys.h"
#include "game/ui/registry.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

using testing::GameHarness;
using testing::HarnessOptions;

class LanguageTest : public ::testing::Test {
 protected:
  rp::testing::TempDir data;
  std::unique_ptr<GameHarness> h;

  // The game as started on a system whose reader asks for `tags`.
  void Start(std::vector<std::string> tags, int level = 2) {
    h.reset();
    HarnessOptions o;
    o.dataDir = data.Path();
    o.level = level;
    o.beforeLoad = [tags](rp::Runtime& rt) { rt.scene().Service<rp::Languages>().Set(tags); };
    h = std::make_unique<GameHarness>(o);
    ASSERT_TRUE(h->ok());
    h->Frames(2);
  }
  void TearDown() override { h.reset(); }
  Game& g() { return h->game(); }
  std::string Label(const std::string& key) { return g().Ui().texts().at(key).at(0)->text; }
  // A label the registry does not index, by its node's path under the canvas.
  std::string LabelAt(std::vector<std::string> path) {
    rp::Node* n = h->scene().Find("Canvas");
    for (const std::string& name : path) {
      rp::Node* next = nullptr;
      for (rp::Node* c : n->children())
        if (c->name() == name) next = c;
      if (!next) return "(no " + name + ")";
      n = next;
    }
    auto* t = n->GetComponent<rp::Text>();
    return t ? t->text : "(no text)";
  }
  void Press(const std::string& name) {
    ASSERT_TRUE(h->driver().PressButton(name)) << name << " is not shown";
    h->Frames(2);
  }
};

TEST_F(LanguageTest, TheSystemsLanguageIsSpokenFromTheFirstFrame) {
  struct Case {
    std::vector<std::string> tags;
    std::string level, title, resume;
  };
  const std::vector<Case> cases = {
      {{"de-DE", "en"}, "Level 2", "Pause", "weiter"},
      {{"ja-JP", "pt-PT"}, "nível 2", "Pausa", "continuar"},
      {{"ru"}, "уровень 2", "Пауза", "продолжить"},
      {{"fr-CA"}, "niveau 2", "Pause", "reprendre"},
      {{"es-MX"}, "nivel 2", "Pausa", "continuar"},
      {{"ja-JP"}, "level 2", "Paused", "resume"},
      {{}, "level 2", "Paused", "resume"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.tags));
    Start(c.tags);
    EXPECT_EQ(Label("level#"), c.level);
    EXPECT_EQ(LabelAt({"settings page", "card", "title"}), c.title);
    EXPECT_EQ(LabelAt({"settings page", "card", "resume", "label"}), c.resume);
    EXPECT_EQ(Util::GString(keys::kLanguage, "unset"), "unset") << "following the system stores no choice";
  }
}

TEST_F(LanguageTest, TheSwitchStepsThroughTheSixAndTheChoiceOutlivesARestart) {
  Start({"en-US"});
  Press("burger");
  EXPECT_EQ(Label("languagestate"), "language: English");
  EXPECT_EQ(Label("vibrationstate"), "vibration: on");
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"es", "idioma: español"},      {"pt-BR", "idioma: português"}, {"fr", "langue\u00a0: français"},
      {"de", "Sprache: Deutsch"},     {"ru", "язык: русский"},        {"en", "language: English"}};
  for (const auto& [code, label] : steps) {
    Press("language");
    EXPECT_EQ(Util::GString(keys::kLanguage, ""), code);
    EXPECT_EQ(Label("languagestate"), label);
  }
  // Each press speaks the new language on every label at once: the page's own words, the
  // switches' states, and the board's level and moves behind it.
  Press("language");
  ASSERT_EQ(Util::GString(keys::kLanguage, ""), "es");
  EXPECT_EQ(LabelAt({"settings page", "card", "title"}), "Pausa");
  EXPECT_EQ(Label("vibrationstate"), "vibración: sí");
  EXPECT_EQ(Label("soundstate"), "sonido: sí");
  EXPECT_EQ(Label("symbolsstate"), "símbolos: no");
  EXPECT_EQ(Label("level#"), "nivel 2");
  EXPECT_EQ(Label("moves").substr(0, 9), "jugadas 0");
  EXPECT_EQ(LabelAt({"tutorial page", "how"}).substr(0, 11), "Mueve el ar");
  Press("vibration");
  EXPECT_EQ(Label("vibrationstate"), "vibración: no");
  Press("resume");

  // A restart on a system that reads Russian keeps the player's Spanish.
  Start({"ru-RU"});
  EXPECT_EQ(Label("level#"), "nivel 2");
  EXPECT_EQ(LabelAt({"ending page", "nextlevel", "label"}), "siguiente nivel");
  EXPECT_EQ(h->log().Count("texts: speaking es (the player's choice)"), 1);
}

TEST_F(LanguageTest, AStoredLanguageTheGameDoesNotSpeakIsPassedOverForTheSystems) {
  rp::SettingsStore::Open(data.Path()).SetString(keys::kLanguage, "tlh");
  Start({"de"});
  EXPECT_EQ(Label("level#"), "Level 2");
  EXPECT_EQ(h->log().Count("texts: the stored language \"tlh\" is not one the game speaks"), 1);
}

}  // namespace
}  // namespace game
