// The player's language in real windows on a private Xvfb: the locale's environment chooses it,
// --language overrides it and is kept for the next start, and the pause page's labels are drawn
// in it, each inside its button.
#include <gtest/gtest.h>

#include "tests/support/player_process.h"
#include "tests/support/temp_dir.h"
#include "support/xvfb.h"

namespace {

using namespace rp::testing;

class LanguageDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok()) << "Xvfb did not start";
    KeepGlDriverLoadedInChildren();
  }
  // The pause page of level 2 in a phone-shaped window, as the player dumps and draws it.
  Report PausePage(std::vector<std::string> extra, const std::string& lang, Image* shot = nullptr) {
    auto file = data_ / "pause.png";
    std::vector<std::string> args = {"--seed", "3", "--data-dir", (data_ / "data").string(), "--level", "2",
                                     "--window-size", "390x844", "--visit", "2,pause", "--frames", "8",
                                     "--dump-board", "--screenshot", file.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    Player p(args, {{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", lang}});
    EXPECT_EQ(p.Wait(std::chrono::seconds(60)), 0) << "the player failed";
    if (shot) *shot = LoadPng(file.parent_path() / "pause-2-pause.png");
    // The last step's dump: from its "level" line on.
    std::vector<std::string> lines = p.lines(), last;
    for (const std::string& l : lines) {
      if (l.rfind("level ", 0) == 0) last.clear();
      last.push_back(l);
    }
    return Parse(last);
  }
  Xvfb xvfb_;
  TempDir data_;
};

TEST_F(LanguageDisplayTest, TheLocaleChoosesTheLanguageAndTheFlagsChoiceIsKept) {
  Image im;
  Report de = PausePage({}, "de_DE.UTF-8", &im);
  ASSERT_TRUE(de.pagesShown.count("settings"));
  for (const char* words : {"Pause", "weiter", "neu starten", "Vibration: an", "Ton: an", "Symbole: aus", "Sprache: Deutsch"})
    EXPECT_TRUE(FindText(de, words)) << "no \"" << words << "\" on the German pause page";
  // The switches' white words are drawn inside their buttons.
  for (const char* words : {"Vibration: an", "Sprache: Deutsch"}) {
    auto box = FindText(de, words);
    ASSERT_TRUE(box);
    EXPECT_GT(WhiteShare(im, *box), 0.03f) << words << " is not drawn";
  }

  // The flag speaks Russian over the German system, and the next start without it still does.
  Report ru = PausePage({"--language", "ru"}, "de_DE.UTF-8");
  EXPECT_TRUE(FindText(ru, "Пауза"));
  EXPECT_TRUE(FindText(ru, "язык: русский"));
  Report again = PausePage({}, "fr_FR.UTF-8", &im);
  EXPECT_TRUE(FindText(again, "продолжить"));
  auto box = FindText(again, "язык: русский");
  ASSERT_TRUE(box);
  EXPECT_GT(WhiteShare(im, *box), 0.03f);
  EXPECT_FALSE(FindText(again, "reprendre")) << "the stored choice wins over the system's French";
}

}  // namespace
