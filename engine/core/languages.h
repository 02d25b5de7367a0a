#pragma once
// The languages the player reads, best first, as the platform reports them: scene.Service<
// Languages>(). Tags are BCP 47 ("pt-BR", "de"); the desktop and headless runs take them from the
// locale's environment, the page from navigator.languages. Empty when the system names none.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rp {

class Scene;

class Languages {
 public:
  explicit Languages(Scene&) {}
  const std::vector<std::string>& tags() const { return tags_; }
  void Set(std::vector<std::string> tags) { tags_ = std::move(tags); }

 private:
  std::vector<std::string> tags_;
};

// A locale name or tag as a BCP 47 tag: "pt_BR.UTF-8@euro" is "pt-BR", "de" stays "de"; "C",
// "POSIX" and what is no language at all give "".
std::string LanguageTag(std::string_view locale);

// The languages the POSIX locale variables name, as gettext reads them: LANGUAGE's colon-separated
// list first (only while a locale other than C is set), then the first set of LC_ALL, LC_MESSAGES
// and LANG. `getenv` is the environment to read.
std::vector<std::string> LanguagesFromEnvironment(const std::function<const char*(const char*)>& getenv);

}  // namespace rp
