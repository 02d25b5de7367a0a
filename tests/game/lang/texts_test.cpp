// The six text tables as a translator leaves them, and the lookups the game makes in them.
#include "game/lang/texts.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/core/languages.h"
#include "engine/text/font_atlas.h"
#include "engine/text/utf8.h"
#include "tests/support/game_harness.h"

namespace game {
namespace {

// Points at the source tree, so the tests read the tables as they are edited there.
std::filesystem::path LangDir() { return testing::SourceDir() / "assets" / "lang"; }

// Maps each language code to its parsed table. A table that does not parse fails the running test
// and is left out of the map, so a caller that needs all of them must check the size first.
std::map<std::string, TextTable> ReadTables() {
  std::map<std::string, TextTable> tables;
  for (const Language& l : kLanguages) {
    std::ifstream in(LangDir() / (std::string(l.asset) + ".json"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto t = TextTable::Parse(text.str());
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that has
    // a result.
    EXPECT_TRUE(t.ok()) << l.code << ": " << t.error();
    if (t.ok()) tables.emplace(l.code, t.value());
  }
  return tables;
}

const std::vector<std::string> kPluralForms = {"one", "few", "many", "other"};

// "levels.streak" for "levels.streak.one": the keys that Count reads by their plural form.
std::string PluralBase(const std::string& key) {
  // The length check keeps the subtraction below from wrapping and the base from being empty. For
  // "levels.streak.one", 17 letters long, the comparison starts at 17 - 3 - 1 = 13, where ".one"
  // begins; a bare "one" is no plural key.
  for (const std::string& f : kPluralForms)
    if (key.size() > f.size() + 1 && key.compare(key.size() - f.size() - 1, std::string::npos, "." + f) == 0)
      return key.substr(0, key.size() - f.size() - 1);
  // An empty base marks a plain text; the callers test for it.
  return "";
}

// Collects the names inside the braces, "n" for "{n}". As a set it ignores order and repeats, so a
// translation may move its numbers around in the sentence. Only lowercase names are seen.
std::set<std::string> Places(const std::string& text) {
  std::set<std::string> out;
  static const std::regex place(R"(\{([a-z]+)\})");
  for (std::sregex_iterator it(text.begin(), text.end(), place), end; it != end; ++it) out.insert((*it)[1]);
  return out;
}

// Every language has every text English has, the plural forms its own rule asks for, the same
// places for numbers, and nothing English lacks (a key the game no longer reads).
TEST(TextTables, EveryLanguageHasEveryTextWithItsPlacesAndPluralForms) {
  auto tables = ReadTables();
  // Stops here when a table is missing, before at("en") could throw.
  ASSERT_EQ(tables.size(), std::size(kLanguages));
  const TextTable& en = tables.at("en");
  std::set<std::string> pluralBases;
  for (const auto& [key, words] : en.entries())
    if (!PluralBase(key).empty()) pluralBases.insert(PluralBase(key));
  // With no plural texts found, the loop over the bases would pass without checking anything.
  ASSERT_FALSE(pluralBases.empty());
  for (const auto& [code, table] : tables) {
    SCOPED_TRACE(code);
    for (const auto& [key, words] : en.entries()) {
      // Plural keys are not compared one to one, since languages differ in the forms they need;
      // the bases are checked below instead.
      if (!PluralBase(key).empty()) continue;
      const std::string* own = table.Find(key);
      if (!own) {
        ADD_FAILURE() << "no \"" << key << "\"";
        continue;
      }
      EXPECT_FALSE(own->empty()) << key;
      EXPECT_EQ(Places(*own), Places(words)) << key << ": \"" << *own << "\"";
    }
    for (const std::string& base : pluralBases) {
      std::set<std::string> needed;
      // Asks the language's own rule which forms whole numbers need: Russian gets "one" from 1,
      // "few" from 2 and "many" from 5, while English gets only "one" and "other".
      for (int n = 0; n < 300; ++n) needed.insert(PluralForm(code, n));
      for (const std::string& form : needed) {
        const std::string* own = table.Find(base + "." + form);
        EXPECT_TRUE(own) << "no \"" << base << "." << form << "\"";
        if (own) {
          // Even the "one" form must carry {n}: Russian uses it for 21 and French for 0, so a
          // written-out 1 would be wrong.
          EXPECT_EQ(Places(*own), std::set<std::string>{"n"}) << base << "." << form;
        }
      }
    }
    // The other direction: a plain key must exist in English, a plural key needs only a known
    // base, so a Russian "few" passes although English has none.
    for (const auto& [key, words] : table.entries()) {
      std::string base = PluralBase(key);
      EXPECT_TRUE(base.empty() ? en.Find(key) != nullptr : pluralBases.count(base) != 0) << "\"" << key << "\" is not a text of the game";
    }
  }
}

// What the desktop's atlas bakes draws every letter of every table; none falls to the
// replacement glyph.
TEST(TextTables, TheBakedAtlasHasAGlyphForEveryCodePointOfEveryTable) {
  const std::filesystem::path art = RINGPEG_TEST_ART_DIR;
  auto atlas = rp::FontAtlas::LoadBaked(art / "font.atlas", art / "font.ttf");
  ASSERT_TRUE(atlas.ok()) << atlas.error();
  // Line breaks are skipped, as they are not drawn and need no glyph.
  for (const auto& [code, table] : ReadTables())
    for (const auto& [key, words] : table.entries())
      for (char32_t cp : rp::DecodeUtf8(words))
        if (cp != U'\n') {
          EXPECT_TRUE(atlas.value().Covers(cp)) << code << " " << key << ": U+" << std::hex << uint32_t(cp);
        }
}

// The encoding after the dot and the modifier after the at sign are dropped, and the region is put
// in capitals. "C", "POSIX" and names without a proper language part give an empty tag.
TEST(Languages, LocaleNamesBecomeTags) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"pt_BR.UTF-8", "pt-BR"}, {"de_DE@euro", "de-DE"}, {"ru", "ru"},   {"fr-ca", "fr-CA"}, {"C", ""},
      {"POSIX", ""},            {"C.UTF-8", ""},         {"", ""},       {"x", ""},         {"12_34", ""},
      {"es_419", "es-419"},     {"en_GB.utf8", "en-GB"}};
  for (const auto& [locale, tag] : cases) EXPECT_EQ(rp::LanguageTag(locale), tag) << locale;
}

TEST(Languages, TheEnvironmentIsReadAsGettextReadsIt) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> tags;
  };
  // LC_ALL outranks LC_MESSAGES, which outranks LANG. In LANGUAGE's list, empty entries and "C"
  // are dropped and a repeated tag is kept once, even when it repeats the locale itself.
  const std::vector<Case> cases = {
      {{{"LANG", "de_DE.UTF-8"}}, {"de-DE"}},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, {"fr-FR"}},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}, {"LC_ALL", "ru_RU.UTF-8"}}, {"ru-RU"}},
      // LANGUAGE's list comes first, but only while a locale is set.
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "pt_BR:es"}}, {"pt-BR", "es", "en-US"}},
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "pt_BR:es"}}, {}},
      {{{"LANGUAGE", "es"}}, {}},
      {{{"LANG", "es_ES.UTF-8"}, {"LANGUAGE", "es_ES::C:es_ES"}}, {"es-ES"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    // Stands in for getenv, with null for an unset variable, so the test does not depend on the
    // machine's own environment.
    auto tags = rp::LanguagesFromEnvironment([&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(tags, c.tags) << ::testing::PrintToString(c.env);
  }
}

TEST(Languages, TheBestOfTheSixAnswersTheTags) {
  // Tags are tried in the reader's order and a different region still matches, so "nl", "de-AT",
  // "fr" gives German. When nothing matches, the answer is English.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"de-DE"}, "de"},          {{"pt-BR"}, "pt-BR"},      {{"pt-PT"}, "pt-BR"}, {{"pt"}, "pt-BR"},
      {{"es-419", "en"}, "es"},   {{"fr-CA"}, "fr"},         {{"ru-RU"}, "ru"},    {{"ja-JP", "ru"}, "ru"},
      {{"ja-JP", "zh-CN"}, "en"}, {{}, "en"},                {{"", "C"}, "en"},    {{"EN-gb", "de"}, "en"},
      {{"pt_BR.UTF-8"}, "pt-BR"}, {{"nl", "de-AT", "fr"}, "de"}};
  for (const auto& [tags, code] : cases) EXPECT_EQ(MatchLanguage(tags), code) << ::testing::PrintToString(tags);
}

TEST(Languages, PluralFormsFollowEachLanguagesRule) {
  // In Russian the last two digits can overrule the last one: 21 is "one" and 22 "few", but 11, 12
  // and 111 are "many".
  const std::vector<std::tuple<std::string, int, std::string>> cases = {
      {"en", 1, "one"},   {"en", 0, "other"},  {"en", 2, "other"}, {"de", 1, "one"},   {"de", 21, "other"},
      {"fr", 0, "one"},   {"fr", 1, "one"},    {"fr", 2, "other"}, {"pt-BR", 0, "one"}, {"es", 0, "other"},
      {"ru", 1, "one"},   {"ru", 21, "one"},   {"ru", 11, "many"}, {"ru", 2, "few"},   {"ru", 4, "few"},
      {"ru", 12, "many"}, {"ru", 22, "few"},   {"ru", 5, "many"},  {"ru", 111, "many"}, {"ru", 101, "one"}};
  // STREQ compares the letters; EXPECT_EQ on two C strings would compare their addresses.
  for (const auto& [code, n, form] : cases) EXPECT_STREQ(PluralForm(code, n), form.c_str()) << code << " " << n;
}

class TextsTest : public ::testing::Test {
 protected:
  // Texts keeps its tables and language in static state, so each test loads them afresh and
  // TearDown empties them for whatever runs next.
  void SetUp() override { Texts::Load(ReadTables()); }
  void TearDown() override { Texts::Load({}); }
  // Built before SetUp and destroyed after TearDown, so it is there for the whole test.
  rp::CaptureSink log_;
};

TEST_F(TextsTest, LookupsSpeakTheChosenLanguageAndFallBackToEnglish) {
  EXPECT_EQ(Texts::Format("level", {{"n", "12"}}), "level 12");
  EXPECT_EQ(Texts::Format("moves.par", {{"moves", "3"}, {"par", "5"}}), "moves 3 \u2022 par 5");
  EXPECT_EQ(Texts::Count("levels.streak", 1), "1 day in a row");
  EXPECT_EQ(Texts::Count("levels.streak", 4), "4 days in a row");
  ASSERT_TRUE(Texts::Use("ru"));
  EXPECT_EQ(Texts::Format("level", {{"n", "12"}}), "уровень 12");
  EXPECT_EQ(Texts::Count("levels.streak", 21), "21 день подряд");
  EXPECT_EQ(Texts::Count("levels.streak", 3), "3 дня подряд");
  EXPECT_EQ(Texts::Count("levels.streak", 12), "12 дней подряд");
  // A refused language leaves the current one in place.
  EXPECT_FALSE(Texts::Use("ja"));
  EXPECT_EQ(Texts::Current(), "ru");
  // The switch steps through all six and comes back.
  std::vector<std::string> seen;
  // The walk starts from Russian, the last in the list, so the first step wraps round to English
  // and the sixth is back at Russian.
  for (size_t i = 0; i < std::size(kLanguages); ++i) {
    ASSERT_TRUE(Texts::Use(Texts::Next()));
    seen.push_back(Texts::Current());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"en", "es", "pt-BR", "fr", "de", "ru"}));

  // A text a table lacks is English's; one English lacks too is its key, said once.
  auto tables = ReadTables();
  std::map<std::string, TextTable> partial;
  // English has to be among the loaded tables, since the fallback reads from it.
  partial.emplace("en", tables.at("en"));
  partial.emplace("de", TextTable::Parse(R"({"level": "Level {n}"})").value());
  Texts::Load(std::move(partial));
  ASSERT_TRUE(Texts::Use("de"));
  EXPECT_EQ(Texts::Format("level", {{"n", "2"}}), "Level 2");
  EXPECT_EQ(Texts::T("pause.title"), "Paused");
  EXPECT_EQ(Texts::T("no.such.key"), "no.such.key");
  // Asked for a second time on purpose: the log must still hold a single line about this key.
  EXPECT_EQ(Texts::T("no.such.key"), "no.such.key");
  EXPECT_EQ(log_.Count("texts: no text for \"no.such.key\""), 1);
}

TEST(TextTable, RefusesWhatIsNotAFlatTableOfTexts) {
  EXPECT_FALSE(TextTable::Parse("{").ok());
  EXPECT_FALSE(TextTable::Parse("[\"a\"]").ok());
  // "a" is a proper text, so the error has to name the key that is at fault, not just the first
  // one.
  auto nested = TextTable::Parse(R"({"a": "x", "b": {"c": "y"}})");
  ASSERT_FALSE(nested.ok());
  EXPECT_EQ(nested.error(), "the text of \"b\" is not a string");
  // An empty table is accepted; texts it lacks are dealt with at lookup.
  EXPECT_TRUE(TextTable::Parse("{}").ok());
}

}  // namespace
}  // namespace game
