#pragma once
// Checks a level for the pack: a real board, not already solved, solvable, fitting a portrait phone.
#include <string>
#include <vector>

#include "formats/nrbf/level_record.h"
#include "game/rules/solver.h"

namespace rp::levelkit {

struct BoardBox {
  float minX = -3.5f, maxX = 3.5f, minY = -3.9f, maxY = 2.9f;
  // Posts on one row (same y) at least this far apart in x; rows at least rowGap apart in y.
  float postGap = 1.5f, rowGap = 2.1f;
};

// Every reason the level fails; empty when it passes. A level passes only when its shortest
// solution is proven within the limits; `solution`, when given, receives what the search found.
std::vector<std::string> ValidateLevel(const nrbf::Level& level, const BoardBox& box = {},
                                       const rules::SolveLimits& limits = {}, rules::Solution* solution = nullptr);

}  // namespace rp::levelkit
