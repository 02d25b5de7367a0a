/*
 * Turns keys into the words a player reads, out of one set of tables and one current language that
 * the whole process shares. A lookup tries the current language's table, then the "en" table, then
 * gives back the key itself; Format and Count both end in that same path. Start sets the order:
 * load the tables, pick a language, write the labels. Loading puts the language back to English,
 * so Use has to come after Load, and labels already written keep their old words until Apply runs
 * again.
 */
#include "game/lang/texts.h"

#include <set>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_store.h"
#include "engine/core/languages.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/ui/text.h"
#include "game/core/util.h"
#include "game/lang/localized.h"
#include "game/progress/keys.h"

namespace game {

rp::Result<TextTable> TextTable::Parse(std::string_view json) {
  // With exceptions turned off here, bad input comes back as a discarded value, which the next
  // check turns into an Error.
  nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded()) return rp::Error{"not JSON"};
  if (!doc.is_object()) return rp::Error{"not an object of keys and texts"};
  TextTable t;
  for (auto& [key, value] : doc.items()) {
    if (!value.is_string()) return rp::Error{"the text of \"" + key + "\" is not a string"};
    t.entries_.emplace(key, value.get<std::string>());
  }
  return t;
}

// The pointer leads into the table itself, so it holds only until Load replaces the tables; T
// copies the words out at once.
const std::string* TextTable::Find(std::string_view key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
  // hence the cast.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "pt-BR" gives "pt". Without a hyphen find returns npos and substr keeps the whole tag, so "de"
// stays "de".
std::string LanguageOf(std::string_view tag) { return Lower(tag.substr(0, tag.find('-'))); }

struct Spoken {
  std::map<std::string, TextTable> tables;
  std::string current = "en";
  // Keys already warned about, so a label asked for again and again logs one line.
  std::set<std::string, std::less<>> missing;
};

Spoken& State() {
  static Spoken s;
  return s;
}

const std::string* Lookup(std::string_view code, std::string_view key) {
  auto& s = State();
  auto it = s.tables.find(std::string(code));
  return it == s.tables.end() ? nullptr : it->second.Find(key);
}

}  // namespace

bool KnownLanguage(std::string_view code) {
  for (const Language& l : kLanguages)
    if (code == l.code) return true;
  return false;
}

std::string MatchLanguage(const std::vector<std::string>& tags) {
  for (const std::string& tag : tags) {
    std::string wanted = rp::LanguageTag(tag);
    if (wanted.empty()) continue;
    // Both passes run for one tag before the next tag is looked at, so an earlier tag's near match
    // beats a later tag's exact one.
    for (const Language& l : kLanguages)
      if (Lower(wanted) == Lower(l.code)) return l.code;
    // Another region of a language the game speaks reads that one well enough.
    for (const Language& l : kLanguages)
      if (LanguageOf(wanted) == LanguageOf(l.code)) return l.code;
  }
  return "en";
}

const char* PluralForm(std::string_view code, int n) {
  std::string lang = LanguageOf(code);
  if (lang == "ru") {
    // 1, 21 and 101 are "one"; 2 to 4 and 22 are "few"; 0, 5, 11, 12 and 111 are "many". The
    // remainder by 100 is what keeps 11 to 14 out of the first two forms.
    int m10 = n % 10, m100 = n % 100;
    if (m10 == 1 && m100 != 11) return "one";
    if (m10 >= 2 && m10 <= 4 && (m100 < 12 || m100 > 14)) return "few";
    return "many";
  }
  // French and Brazilian Portuguese count 0 and 1 as one; the others only 1.
  if (lang == "fr" || lang == "pt") return n == 0 || n == 1 ? "one" : "other";
  return n == 1 ? "one" : "other";
}

namespace Texts {

void Load(std::map<std::string, TextTable> tables) {
  auto& s = State();
  s.tables = std::move(tables);
  s.current = "en";
  s.missing.clear();
}

void Load(rp::AssetStore& assets) {
  std::map<std::string, TextTable> tables;
  for (const Language& l : kLanguages) {
    auto text = assets.Contains(l.asset) ? assets.LoadText(l.asset) : std::nullopt;
    if (!text) {
      rp::LogError(std::string("texts: no table for ") + l.code + " (" + l.asset + "); it speaks English");
      continue;
    }
    auto table = TextTable::Parse(*text);
    if (!table.ok()) {
      rp::LogError(std::string("texts: the table for ") + l.code + " is damaged: " + table.error() + "; it speaks English");
      continue;
    }
    // A language skipped above simply has no entry here. Use still accepts it, since it checks
    // kLanguages and not the tables, and T then finds its words in English.
    tables.emplace(l.code, std::move(table.value()));
  }
  Load(std::move(tables));
}

bool Use(std::string_view code) {
  if (!KnownLanguage(code)) return false;
  State().current = std::string(code);
  return true;
}

const std::string& Current() { return State().current; }

// Only names the language and switches nothing; Choose does that. The remainder wraps the last
// entry, "ru" at index 5, round to index 0, "en".
std::string Next() {
  const size_t n = std::size(kLanguages);
  for (size_t i = 0; i < n; ++i)
    if (Current() == kLanguages[i].code) return kLanguages[(i + 1) % n].code;
  return kLanguages[0].code;
}

std::string T(std::string_view key) {
  if (const std::string* v = Lookup(Current(), key)) return *v;
  if (const std::string* v = Lookup("en", key)) return *v;
  auto& s = State();
  // insert reports true only the first time a key goes in; Load empties the set, so new tables can
  // warn afresh.
  if (s.missing.insert(std::string(key)).second) rp::LogWarning("texts: no text for \"" + std::string(key) + "\"");
  return std::string(key);
}

std::string Format(std::string_view key, std::initializer_list<std::pair<std::string_view, std::string>> values) {
  std::string out = T(key);
  for (const auto& [name, value] : values) {
    const std::string place = "{" + std::string(name) + "}";
    // The search goes on behind the value just put in, so a value that contains its own place
    // cannot loop for ever. Pairs are filled in turn, though, so a later pair also fills its place
    // inside an earlier value.
    for (size_t at = out.find(place); at != std::string::npos; at = out.find(place, at + value.size()))
      out.replace(at, place.size(), value);
  }
  return out;
}

std::string Count(std::string_view key, int n) {
  // For the key "moves" and n = 22 in Russian this asks for "moves.few"; if neither the Russian
  // nor the English table has it, "moves.other" is used.
  std::string form = std::string(key) + "." + PluralForm(Current(), n);
  // A language whose table lacks a form takes its "other", as English has no "few" or "many".
  if (!Lookup(Current(), form) && !Lookup("en", form)) form = std::string(key) + ".other";
  return Format(form, {{"n", std::to_string(n)}});
}

void Apply(rp::Node* root) {
  if (!root) return;
  for (Localized* l : root->GetComponentsInChildren<Localized>(true)) {
    std::string words = T(l->key);
    if (auto* t = l->node()->GetComponent<rp::Text>()) t->text = words;
    if (auto* t = l->node()->GetComponent<rp::RichText>()) t->text = words;
  }
}

void Start(rp::Scene& scene, rp::Node* canvas) {
  Load(scene.Service<rp::AssetStore>());
  std::string stored = Util::GString(keys::kLanguage, "");
  if (!stored.empty() && !KnownLanguage(stored)) rp::LogWarning("texts: the stored language \"" + stored + "\" is not one the game speaks");
  // The system's language is used but not stored, so a player who never chose follows the system
  // again at the next start.
  std::string code = KnownLanguage(stored) ? stored : MatchLanguage(scene.Service<rp::Languages>().tags());
  Use(code);
  rp::Log("texts: speaking " + code + (KnownLanguage(stored) ? " (the player's choice)" : " (the system's language)"));
  Apply(canvas);
}

// An unknown code is neither spoken nor stored. Labels on screen are not rewritten here; that
// takes a call to Apply.
void Choose(std::string_view code) {
  if (!Use(code)) return;
  Util::String(keys::kLanguage, code);
}

}  // namespace Texts
}  // namespace game
