/*
 * Turns POSIX locale settings into an ordered list of language tags, most wanted first.
 * LanguagesFromEnvironment picks one locale, puts the entries of LANGUAGE before it and passes
 * each name through LanguageTag, whose empty result means no usable language and is dropped.
 */
#include "engine/core/languages.h"

#include <cctype>

namespace rp {

std::string LanguageTag(std::string_view locale) {
  // The codeset and modifier say nothing of the language.
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return "";
  std::string tag;
  size_t part = 0, at = 0;
  // Runs one step past the end so the last piece is closed like the others: de_DE.UTF-8, cut to
  // de_DE, gives de and DE, hence de-DE.
  for (size_t i = 0; i <= locale.size(); ++i) {
    if (i < locale.size() && locale[i] != '_' && locale[i] != '-') continue;
    std::string_view piece = locale.substr(at, i - at);
    at = i + 1;
    // A bad first piece rejects the whole name; a bad later one keeps the tag so far, so en_ gives
    // en.
    if (piece.empty()) return part == 0 ? "" : tag;
    for (char c : piece)
      if (!std::isalnum(static_cast<unsigned char>(c))) return part == 0 ? "" : tag;
    if (part == 0) {
      if (piece.size() < 2 || piece.size() > 3) return "";
      for (char c : piece)
        if (!std::isalpha(static_cast<unsigned char>(c))) return "";
    }
    if (part > 0) tag += '-';
    // Language lower case, a two-letter region upper case, as the tags are written.
    for (char c : piece)
      tag += part > 0 && piece.size() == 2 ? char(std::toupper(static_cast<unsigned char>(c)))
                                           : char(std::tolower(static_cast<unsigned char>(c)));
    ++part;
  }
  return tag;
}

std::vector<std::string> LanguagesFromEnvironment(const std::function<const char*(const char*)>& getenv) {
  auto value = [&](const char* name) -> std::string {
    const char* v = getenv(name);
    return v ? v : "";
  };
  std::string locale;
  // An empty variable counts as unset, so the next is tried.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (locale = value(name); !locale.empty()) break;
  std::vector<std::string> tags;
  auto add = [&tags](std::string_view name) {
    std::string tag = LanguageTag(name);
    if (tag.empty()) return;
    for (const std::string& t : tags)
      if (t == tag) return;
    tags.push_back(tag);
  };
  // gettext passes LANGUAGE over where the locale is C: a program then speaks its own language.
  if (!LanguageTag(locale).empty()) {
    std::string list = value("LANGUAGE");
    for (size_t at = 0; at <= list.size();) {
      size_t end = list.find(':', at);
      if (end == std::string::npos) end = list.size();
      add(std::string_view(list).substr(at, end - at));
      at = end + 1;
    }
  }
  // With LANGUAGE fr:de_DE and LANG de_DE.UTF-8 this repeats de-DE and is dropped, leaving fr,
  // de-DE.
  add(locale);
  return tags;
}

}  // namespace rp
