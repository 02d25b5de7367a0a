#include "game/score/stars.h"

#include <charconv>

#include <nlohmann/json.hpp>

namespace game {

int StarsFor(int moves, int par) {
  if (moves <= par) return 3;
  // moves <= par * 1.5, in whole numbers.
  if (2 * moves <= 3 * par) return 2;
  return 1;
}

namespace {
// "data12.bytes" is level 12.
bool LevelOfFile(const std::string& file, int& level) {
  constexpr std::string_view prefix = "data", suffix = ".bytes";
  if (file.size() <= prefix.size() + suffix.size() || file.compare(0, prefix.size(), prefix) != 0 ||
      file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const char* first = file.data() + prefix.size();
  const char* last = file.data() + file.size() - suffix.size();
  auto [end, ec] = std::from_chars(first, last, level);
  return ec == std::errc() && end == last && level > 0;
}
}  // namespace

bool ParsFromPack(std::string_view json, std::map<int, int>& pars, std::string& reason) {
  pars.clear();
  nlohmann::json doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) {
    reason = "not a JSON list";
    return false;
  }
  for (const auto& entry : doc) {
    if (!entry.is_object()) continue;
    auto file = entry.find("file");
    auto moves = entry.find("moves");
    auto shortest = entry.find("shortest");
    // A par that is only the best found so far would give stars the player cannot earn.
    if (shortest == entry.end() || !shortest->is_boolean() || !shortest->get<bool>()) continue;
    if (file == entry.end() || !file->is_string() || moves == entry.end() || !moves->is_number_integer()) continue;
    int level = 0;
    int par = moves->get<int>();
    if (!LevelOfFile(file->get<std::string>(), level) || par <= 0) continue;
    pars[level] = par;
  }
  return true;
}

}  // namespace game
