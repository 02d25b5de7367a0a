/*
 * Grades a move count against a par, and reads pars and solutions out of the pack's JSON record.
 * ReadPackRecord walks the list, takes the level number from each entry's file name and keeps the
 * par only where the entry is marked shortest. A solution goes through ReadSolution, and one that
 * is malformed becomes a fault while its par is kept.
 */
#include "game/score/stars.h"

#include <charconv>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace game {

// With a par of 7, up to 7 moves earn three stars, 10 earn two (20 <= 21) and 11 earn one (22 >
// 21).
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
  // The length must exceed both parts together, so "data.bytes" with no digits fails and the
  // subtractions below cannot wrap.
  if (file.size() <= prefix.size() + suffix.size() || file.compare(0, prefix.size(), prefix) != 0 ||
      file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const char* first = file.data() + prefix.size();
  const char* last = file.data() + file.size() - suffix.size();
  auto [end, ec] = std::from_chars(first, last, level);
  // Requiring the parse to end at the suffix rejects "data12a.bytes"; a number too big for int
  // fails through ec.
  return ec == std::errc() && end == last && level > 0;
}

// A solution as the level tool writes it: [[from, to], ...], post indices within the rules' limits,
// as many moves as the par. Anything else gives a reason.
bool ReadSolution(const nlohmann::json& list, int par, std::vector<rp::rules::Move>& moves, std::string& reason) {
  moves.clear();
  if (!list.is_array()) {
    reason = "is not a list of moves";
    return false;
  }
  if (list.size() != size_t(par)) {
    reason = "has " + std::to_string(list.size()) + " moves for a par of " + std::to_string(par);
    return false;
  }
  for (const auto& m : list) {
    // The type is tested first because get throws on a non-number, and the range is checked in 64
    // bits before the value is narrowed to int.
    auto post = [](const nlohmann::json& p) { return p.is_number_integer() && p.get<int64_t>() >= 0 && p.get<int64_t>() < rp::rules::kMaxPosts; };
    if (!m.is_array() || m.size() != 2 || !post(m[0]) || !post(m[1])) {
      reason = "move " + std::to_string(moves.size() + 1) + " is not a pair of post indices from 0 to " + std::to_string(rp::rules::kMaxPosts - 1);
      moves.clear();
      return false;
    }
    moves.push_back({m[0].get<int>(), m[1].get<int>()});
  }
  return true;
}
}  // namespace

bool ReadPackRecord(std::string_view json, PackRecord& record, std::string& reason) {
  // Cleared first, so a failed read leaves an empty record, not an older one.
  record = {};
  // The final false turns parse exceptions off; bad JSON comes back as a discarded value.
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
    record.pars[level] = par;
    auto solution = entry.find("solution");
    if (solution == entry.end()) continue;
    std::vector<rp::rules::Move> line;
    std::string why;
    // Only the form has been checked by now; the moves are not replayed on a board.
    if (ReadSolution(*solution, par, line, why)) record.solutions[level] = std::move(line);
    else record.faults.push_back(file->get<std::string>() + ": the solution " + why);
  }
  return true;
}

}  // namespace game
