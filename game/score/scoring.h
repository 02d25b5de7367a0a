#pragma once
// Moves and par: the level's finished moves against the par the pack's record proves for it, and
// the stars a solve earns, kept as the level's best. It owns the pack record, read once; the game
// hands it the line to write the count on and, at the solve, the ending page's stars.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/score/score_state.h"

namespace rp {
class AssetStore;
class Node;
}  // namespace rp

namespace game {

class Scoring {
 public:
  using ShowLine = std::function<void(const std::string&)>;

  // The level `level` of the pack starts (0: the built-in level): no moves yet, its proven par.
  // The first start reads the pack's record from `assets`.
  void Start(int level, rp::AssetStore& assets, const ShowLine& show);
  // A finished move: one more on the count.
  void CountMove(const ShowLine& show);
  // Undo past a restart brings back the count the restart dropped.
  void Restore(int moves, const ShowLine& show);
  // "moves 3 • par 5", or the count alone without a par.
  std::string Line() const;
  void Show(const ShowLine& show) const;
  // The solve: the stars lit on `stars` (first to third), and the level's best kept in the
  // settings store unless `keepBest` is false (a road that keeps its stars its own way). Without a
  // par no star shows.
  void Solve(const std::vector<rp::Node*>& stars, bool keepBest);
  // A level made off the pack brings its own par.
  void SetPar(int par);
  // The par the pack's record proves for `level`, if any.
  std::optional<int> ProvenPar(int level) const;

  int level() const { return s_.level; }
  int moves() const { return s_.moves; }
  std::optional<int> par() const { return s_.par; }
  // The stars of the last solve; 0 before one, or without a par.
  int stars() const { return s_.stars; }
  // The pack's shortest solution of `level`, or nullptr when it lists none.
  const std::vector<rp::rules::Move>* ListedSolution(int level) const;

 private:
  ScoreState s_;
};

}  // namespace game
