/*
 * Judges one level for the pack and returns its faults as text, an empty list meaning it passes.
 * ValidateLevel works on its own copy: the record limits come first, then the conversion to a
 * board, then CheckLayout for the spacing, and the search last. A fault that leaves nothing to
 * judge returns at once, while the others add up, so one run can report several. The search result
 * reaches the caller only when the search ran.
 */
#include "tools/levelkit/validator.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "game/rules/level_limits.h"

namespace rp::levelkit {

namespace {

// Positions are stored as floats, so 1.65 comes back as 1.64999986.
constexpr float kSlack = 1e-4f;

// Default stream formatting keeps six significant digits, so a stored 1.64999986 is shown as 1.65.
std::string Num(float v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

void CheckLayout(const nrbf::Level& level, const BoardBox& box, std::vector<std::string>& reasons) {
  const auto& pos = level.vialPositions;
  for (size_t i = 0; i < pos.size(); ++i) {
    float x = pos[i][0], y = pos[i][1];
    // Written as a negated "inside" test so that a NaN coordinate, which fails every comparison,
    // counts as off the board.
    if (!(x >= box.minX - kSlack && x <= box.maxX + kSlack && y >= box.minY - kSlack && y <= box.maxY + kSlack))
      reasons.push_back("post " + std::to_string(i) + " at (" + Num(x) + ", " + Num(y) + ") is off the board");
  }
  std::vector<float> rows;
  // Heights within 0.01 of a row already found join it. Non-finite heights are left out here, the
  // box test having reported them.
  for (const auto& p : pos)
    if (std::isfinite(p[1]) && std::none_of(rows.begin(), rows.end(), [&](float y) { return std::fabs(y - p[1]) < 0.01f; }))
      rows.push_back(p[1]);
  std::sort(rows.begin(), rows.end());
  for (size_t r = 1; r < rows.size(); ++r)
    if (rows[r] - rows[r - 1] < box.rowGap - kSlack)
      reasons.push_back("rows at y " + Num(rows[r - 1]) + " and " + Num(rows[r]) + " are closer than " + Num(box.rowGap));
  for (float y : rows) {
    std::vector<float> xs;
    for (const auto& p : pos)
      if (std::fabs(p[1] - y) < 0.01f) xs.push_back(p[0]);
    std::sort(xs.begin(), xs.end());
    for (size_t i = 1; i < xs.size(); ++i)
      if (xs[i] - xs[i - 1] < box.postGap - kSlack)
        reasons.push_back("posts at x " + Num(xs[i - 1]) + " and " + Num(xs[i]) + " on row y " + Num(y) +
                          " are closer than " + Num(box.postGap));
  }
}

}  // namespace

std::vector<std::string> ValidateLevel(const nrbf::Level& level, const BoardBox& box, const rules::SolveLimits& limits,
                                       rules::Solution* solution) {
  std::vector<std::string> reasons;
  // The game's limits first: a pack level needs none of its mending, and one it refuses is refused.
  nrbf::Level checked = level;
  bool refused = false;
  for (const auto& f : rules::CheckRecordLimits(checked)) {
    // SolveFile prints this text straight after a file name; here the leading colons and spaces
    // go.
    reasons.push_back(f.text.substr(f.text.find_first_not_of(": ")));
    refused = refused || f.refused;
  }
  if (refused) return reasons;
  rules::Board board;
  std::string why;
  if (!rules::BoardFromLevel(checked, board, why)) {
    reasons.push_back(why);
    return reasons;
  }
  if (board.PostCount() == 0) reasons.push_back("no posts");
  CheckLayout(checked, box, reasons);
  if (board.PostCount() > 0 && board.IsSolved()) {
    reasons.push_back("already solved");
    return reasons;
  }
  if (rules::AtStart(board) == rules::StartState::NoLegalMove) reasons.push_back("no legal move from its start");
  rules::Solution outcome = rules::SolveBoard(board, limits);
  if (outcome.status == rules::Solution::Status::Unsolvable) reasons.push_back("no solution exists");
  // Validate's --allow-unproven forgives this reason only when it stands alone.
  if (outcome.status == rules::Solution::Status::Unproven) {
    std::string note = "shortest solution not proven within the limits: none shorter than " + std::to_string(outcome.bound) + " moves";
    if (!outcome.moves.empty()) note += ", one of " + std::to_string(outcome.moves.size()) + " found";
    reasons.push_back(note);
  }
  if (solution) *solution = std::move(outcome);
  return reasons;
}

}  // namespace rp::levelkit
