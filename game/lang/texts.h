#pragma once
// The game's texts in six languages: one table per language in assets/lang (text_en.json,
// text_es.json, ...), each a flat JSON object from a stable key to the words a player reads.
// Every label of the canvas and every line the code writes is looked up here by key, in the
// language the player chose on the pause page or, until then, the system's. English is the
// table every other falls back on, key by key.
//
// Values may hold "{name}" places that Format fills, so a translation can put the number where
// its language wants it; Count picks a plural form ("key.one", "key.few", "key.many", else
// "key.other") by the language's own rule.
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/result.h"

namespace rp {
class AssetStore;
class Node;
class Scene;
}  // namespace rp

namespace game {

struct Language {
  const char* code;   // BCP 47, and what the settings store keeps
  const char* asset;  // the table's asset name
};
// In the order the pause page's switch steps through them.
inline constexpr Language kLanguages[] = {{"en", "text_en"}, {"es", "text_es"}, {"pt-BR", "text_pt-BR"},
                                          {"fr", "text_fr"}, {"de", "text_de"}, {"ru", "text_ru"}};

class TextTable {
 public:
  // A flat JSON object of strings; anything else is refused with the reason.
  static rp::Result<TextTable> Parse(std::string_view json);
  const std::string* Find(std::string_view key) const;
  const std::map<std::string, std::string, std::less<>>& entries() const { return entries_; }

 private:
  std::map<std::string, std::string, std::less<>> entries_;
};

// The language of kLanguages that answers the tags best, the first tag first: a tag's language
// with its region ("pt-BR"), or its language alone ("es-MX" is "es", "pt-PT" is "pt-BR"); "en" when
// none does.
std::string MatchLanguage(const std::vector<std::string>& tags);
// Whether `code` is one of kLanguages.
bool KnownLanguage(std::string_view code);

// Plural forms: "one", "few", "many" or "other" for a count in a language.
const char* PluralForm(std::string_view code, int n);

namespace Texts {

// Reads every language's table from the assets; a table missing or broken is logged and its
// language speaks English.
void Load(rp::AssetStore& assets);
// Tables given straight (tests): code to table.
void Load(std::map<std::string, TextTable> tables);
// Speaks `code` from now on; false (and no change) for a language that is not one of the six.
bool Use(std::string_view code);
const std::string& Current();
// The language after the current one on the pause page's switch.
std::string Next();

// The current language's words for `key`, else English's, else the key itself (logged once).
std::string T(std::string_view key);
// T(key) with each "{name}" replaced by its value.
std::string Format(std::string_view key, std::initializer_list<std::pair<std::string_view, std::string>> values);
// The plural form of `key` that fits n in the current language, "{n}" filled.
std::string Count(std::string_view key, int n);

// Every label under `root` that carries a Localized key shows that key's words.
void Apply(rp::Node* root);

// At start-up: reads the tables and speaks the stored choice (settings key "language"), else the
// system's language, else English; the canvas's labels follow.
void Start(rp::Scene& scene, rp::Node* canvas);
// The pause page's switch: the next language, stored as the player's choice.
void Choose(std::string_view code);

}  // namespace Texts
}  // namespace game
