#include "game/rules/generator.h"

#include <algorithm>
#include <random>

namespace rp::rules {

std::vector<std::array<float, 2>> PostPositions(int posts) {
  std::vector<std::array<float, 2>> out;
  int rows = (posts + 4) / 5;
  for (int r = 0; r < rows; ++r) {
    int inRow = posts / rows + (r < posts % rows ? 1 : 0);
    float y = 0.55f + 2.2f * (float(rows - 1) / 2.f - float(r));
    for (int i = 0; i < inRow; ++i) out.push_back({1.65f * (float(i) - float(inRow - 1) / 2.f), y});
  }
  return out;
}

namespace {

struct Plan {
  std::vector<int> colourCapacity;  // one full post per colour
  std::vector<int> spareCapacity;
  int target = 0;                   // wished-for shortest solution
};

Plan PlanFor(int number) {
  Plan plan;
  if (number <= 1) {
    plan.colourCapacity = {4, 4};
    plan.spareCapacity = {4};
    plan.target = 5;
    return plan;
  }
  int colours = std::min(12, 3 + (number - 2) / 9);
  int capacity = number % 7 == 0 ? 3 : number % 11 == 0 ? 5 : 4;
  bool mixed = number % 13 == 0 && colours >= 4;
  for (int c = 0; c < colours; ++c) plan.colourCapacity.push_back(mixed ? 3 + (c * 2 + 1) % 3 : capacity);
  // A single spare post makes the middle levels tighter; the crowded late boards keep two.
  int spares = (number % 5 == 0 && colours <= 8) ? 1 : 2;
  for (int s = 0; s < spares; ++s) plan.spareCapacity.push_back(mixed ? 4 + s % 2 : capacity);
  int fullness = 0;
  for (int c : plan.colourCapacity) fullness += c;
  // Grows with the level and with the number of hoops, with a gentle saw so levels breathe.
  plan.target = std::min(60, 4 + fullness / 2 + number / 6 + (number % 4 == 3 ? 3 : 0));
  return plan;
}

}  // namespace

namespace {

template <typename ShuffleFn>
Board SolvedBoardWith(const std::vector<int>& colourCapacity, const std::vector<int>& spareCapacity, std::mt19937_64& /*rng*/,
                     ShuffleFn shuffle) {
  Board b;
  std::vector<int8_t> palette(nrbf::kColorCount);
  for (int i = 0; i < nrbf::kColorCount; ++i) palette[size_t(i)] = int8_t(i);
  shuffle(palette);
  for (size_t c = 0; c < colourCapacity.size(); ++c) {
    b.capacity.push_back(colourCapacity[c]);
    b.posts.push_back(std::vector<int8_t>(size_t(colourCapacity[c]), palette[c]));
  }
  for (int cap : spareCapacity) {
    b.capacity.push_back(cap);
    b.posts.push_back({});
  }
  // Spare posts anywhere on the board, not always last.
  std::vector<size_t> order(b.posts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  shuffle(order);
  Board shuffled;
  for (size_t i : order) {
    shuffled.capacity.push_back(b.capacity[i]);
    shuffled.posts.push_back(b.posts[i]);
  }
  return shuffled;
}

}  // namespace

Board SolvedBoard(const std::vector<int>& colourCapacity, const std::vector<int>& spareCapacity, std::mt19937_64& rng) {
  return SolvedBoardWith(colourCapacity, spareCapacity, rng, [&](auto& items) { Shuffle(items, rng); });
}

int Scramble(Board& b, int moves, std::mt19937_64& rng) {
  Move last{-1, -1};
  int done = 0;
  std::vector<Move> legal;
  for (int k = 0; k < moves; ++k) {
    legal.clear();
    for (int a = 0; a < b.PostCount(); ++a)
      for (int c = 0; c < b.PostCount(); ++c)
        if (b.CanMove({a, c}) && !(a == last.to && c == last.from)) legal.push_back({a, c});
    if (legal.empty()) break;
    Move m = legal[rng() % legal.size()];
    b.Apply(m);
    last = m;
    ++done;
  }
  return done;
}


GeneratedLevel GenerateLevel(int number, uint64_t seed, const SolveLimits& limits) {
  Plan plan = PlanFor(number);
  std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ull + uint64_t(number));
  GeneratedLevel best;
  int bestDistance = INT32_MAX;
  for (int attempt = 0; attempt < 12 && bestDistance > 1; ++attempt) {
    // The pack was made with the standard library's own shuffle (the tool's, on the desktop), so
    // `generate --seed 1` keeps remaking it; what the game makes uses the portable one.
    Board b = SolvedBoardWith(plan.colourCapacity, plan.spareCapacity, rng,
                              [&](auto& items) { std::shuffle(items.begin(), items.end(), rng); });
    int hoops = 0;
    for (const auto& p : b.posts) hoops += int(p.size());
    int walked = Scramble(b, plan.target * 2 + hoops * 2 + attempt * 4, rng);
    if (b.IsSolved()) continue;
    GeneratedLevel candidate;
    candidate.colours = int(plan.colourCapacity.size());
    Solution exact = SolveBoard(b, limits);
    if (exact.status == Solution::Status::Proven) {
      candidate.moves = int(exact.moves.size());
      candidate.optimal = true;
      candidate.solution = exact.moves;
    } else {
      // Too deep to prove the shortest: keep the best found and the walk itself.
      candidate.moves = walked;
      if (!exact.moves.empty()) candidate.moves = std::min(walked, int(exact.moves.size()));
    }
    if (candidate.moves < 2) continue;
    candidate.level.vialContents = ContentsOf(b);
    candidate.level.vialPositions = PostPositions(b.PostCount());
    int distance = std::abs(candidate.moves - plan.target);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = std::move(candidate);
    }
  }
  return best;
}

}  // namespace rp::rules
