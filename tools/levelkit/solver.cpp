/*
 * Searches for solutions with A* over boards packed into flat byte strings. Each position is
 * hashed so that reordering posts of equal capacity makes no difference, and a table maps that
 * hash to its node. Nodes and their bytes sit in two parallel arrays under the same index, and a
 * priority queue picks the next position by moves made plus a weighted estimate of moves left. On
 * reaching a solved position the parent links are walked back to give the moves. With weight 1 the
 * result is a shortest solution; a larger weight may give a longer one.
 */
#include "tools/levelkit/solver.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <queue>

namespace rp::levelkit {

namespace {

// One byte per slot, bottom first: 0 for empty, colour + 1 for a hoop.
struct Layout {
  // Indexed by post: where its bytes start in a position, and how many there are.
  std::vector<int> offset, capacity;
  // Posts of one capacity are interchangeable for the rules, so positions are compared with
  // each group's posts sorted.
  std::vector<std::vector<int>> groups;
  size_t width = 0;
  // True when all posts share one capacity and every colour present has exactly that many hoops.
  // Each colour must then end on a single post, which lets Heuristic count more moves.
  bool colourFillsOnePost = false;

  explicit Layout(const Board& b) {
    for (int i = 0; i < b.PostCount(); ++i) {
      offset.push_back(int(width));
      capacity.push_back(b.capacity[size_t(i)]);
      width += size_t(b.capacity[size_t(i)]);
      auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& grp) { return b.capacity[size_t(grp[0])] == b.capacity[size_t(i)]; });
      if (g == groups.end()) groups.push_back({i});
      else g->push_back(i);
    }
    // Colours index this array directly, and colour + 1 indexes the ones in Heuristic, so colours
    // must stay within 0 to 14.
    std::array<int, 16> count{};
    for (const auto& p : b.posts)
      for (int8_t c : p) ++count[size_t(c)];
    colourFillsOnePost = groups.size() == 1;
    for (int c : count)
      if (c != 0 && c != b.capacity[0]) colourFillsOnePost = false;
  }

  // Stops at the first empty slot, so it relies on hoops never having a gap beneath them.
  int Height(const uint8_t* s, int post) const {
    int h = 0;
    while (h < capacity[size_t(post)] && s[offset[size_t(post)] + h]) ++h;
    return h;
  }
};

std::vector<uint8_t> Encode(const Layout& l, const Board& b) {
  std::vector<uint8_t> s(l.width, 0);
  for (int i = 0; i < b.PostCount(); ++i)
    for (size_t k = 0; k < b.posts[size_t(i)].size(); ++k) s[size_t(l.offset[size_t(i)]) + k] = uint8_t(b.posts[size_t(i)][k] + 1);
  return s;
}

// Sorts pointers to the posts within each capacity group and hashes the posts in that order,
// leaving the position itself untouched. A group may hold at most 64 posts, the size of the
// pointer array.
uint64_t CanonicalHash(const Layout& l, const uint8_t* s) {
  uint64_t h = 1469598103934665603ull;
  const uint8_t* order[64];
  for (const auto& group : l.groups) {
    size_t n = group.size();
    int cap = l.capacity[size_t(group[0])];
    for (size_t i = 0; i < n; ++i) order[i] = s + l.offset[size_t(group[i])];
    std::sort(order, order + n, [cap](const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, size_t(cap)) < 0; });
    for (size_t i = 0; i < n; ++i)
      for (int k = 0; k < cap; ++k) h = (h ^ order[i][k]) * 1099511628211ull;
    // Marks the end of a group with a byte that no slot holds.
    h = (h ^ 0xFF) * 1099511628211ull;
  }
  // Mixes high bits into the low ones, which are what Seen uses to choose a cell.
  return h ^ (h >> 29);
}

// Counts moves that cannot be avoided, so it never exceeds the true number. Hoops above the bottom
// run of one colour must each move at least once: a post of 0, 3, 0, 3 adds 4 - 1 = 3.
int Heuristic(const Layout& l, const uint8_t* s) {
  int h = 0;
  std::array<int, 16> runSum{}, runMax{};
  for (size_t i = 0; i < l.capacity.size(); ++i) {
    const uint8_t* p = s + l.offset[i];
    int height = 0, run = 0;
    while (height < l.capacity[i] && p[height]) ++height;
    while (run < height && p[run] == p[0]) ++run;
    h += height - run;
    if (run > 0) {
      runSum[p[0]] += run;
      runMax[p[0]] = std::max(runMax[p[0]], run);
    }
  }
  // Only one post can keep its bottom run of a colour, so the others must move. Two runs of 2 in
  // the same colour add 4 - 2 = 2.
  if (l.colourFillsOnePost)
    for (size_t c = 0; c < runSum.size(); ++c) h += runSum[c] - runMax[c];
  return h;
}

bool Solved(const Layout& l, const uint8_t* s) {
  for (size_t i = 0; i < l.capacity.size(); ++i) {
    const uint8_t* p = s + l.offset[i];
    if (!p[0]) continue;
    // A partly filled post fails here too, because its empty slots hold 0.
    for (int k = 0; k < l.capacity[i]; ++k)
      if (p[k] != p[0]) return false;
  }
  return true;
}

// Open addressing over 64-bit position hashes, a node index per key; grows as it fills.
class Seen {
 public:
  // The size must stay a power of two, since Probe uses size - 1 as a mask.
  Seen() : keys_(4096, 0), nodes_(4096, UINT32_MAX) {}

  // The node stored under the key, or UINT32_MAX after making room for it.
  uint32_t& Slot(uint64_t key) {
    // Key 0 marks a free cell, so a hash of 0 is stored as 1.
    if (key == 0) key = 1;
    // Keeping the table at most half full ensures that Probe meets a free cell and ends. Growing
    // moves the cells, so it comes before probing, and a reference returned earlier does not
    // outlive it.
    if ((used_ + 1) * 2 > keys_.size()) Grow();
    size_t i = Probe(key);
    if (keys_[i] == 0) {
      keys_[i] = key;
      ++used_;
    }
    return nodes_[i];
  }

 private:
  std::vector<uint64_t> keys_;
  std::vector<uint32_t> nodes_;
  size_t used_ = 0;

  size_t Probe(uint64_t key) const {
    size_t mask = keys_.size() - 1;
    size_t i = size_t(key) & mask;
    while (keys_[i] != 0 && keys_[i] != key) i = (i + 1) & mask;
    return i;
  }

  void Grow() {
    std::vector<uint64_t> keys(keys_.size() * 2, 0);
    std::vector<uint32_t> nodes(keys.size(), UINT32_MAX);
    // After the swap the locals hold the old cells and Probe already works on the larger, empty
    // table.
    keys.swap(keys_);
    nodes.swap(nodes_);
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i]) {
        size_t j = Probe(keys[i]);
        keys_[j] = keys[i];
        nodes_[j] = nodes[i];
      }
  }
};

// One position reached: g is the number of moves from the start, and from and to are the move that
// led here from the parent. The start has UINT32_MAX as its parent.
struct Node {
  uint32_t parent;
  uint16_t g;
  uint8_t from, to;
  bool expanded = false;
};

}  // namespace

int LowerBound(const Board& board) {
  Layout l(board);
  auto s = Encode(l, board);
  return Heuristic(l, s.data());
}

SolveOutcome SolveBoard(const Board& board, const SolveBudget& budget) {
  SolveOutcome out;
  Layout l(board);
  const size_t w = l.width;
  // Node i owns the w bytes from i * w, so this array and nodes must grow together.
  std::vector<uint8_t> states = Encode(l, board);
  std::vector<Node> nodes = {{UINT32_MAX, 0, 0, 0, false}};
  Seen seen;
  seen.Slot(CanonicalHash(l, states.data())) = 0;

  // Ties on f go to the deeper position, which reaches a goal sooner.
  using Entry = std::pair<double, std::pair<int, uint32_t>>;
  // The queue keeps its greatest element on top, so the comparison is turned round to bring up the
  // smallest f.
  auto worse = [](const Entry& a, const Entry& b) {
    if (a.first != b.first) return a.first > b.first;
    return a.second.first < b.second.first;
  };
  std::priority_queue<Entry, std::vector<Entry>, decltype(worse)> open(worse);
  open.push({budget.greed * Heuristic(l, states.data()), {0, 0}});
  std::vector<uint8_t> next(w);
  const int posts = board.PostCount();

  while (!open.empty()) {
    auto [f, gi] = open.top();
    open.pop();
    auto [g, index] = gi;
    if (nodes[index].g != g) continue;  // a shorter way here was found after this entry
    // A copy: the arena below grows while this position is expanded.
    std::vector<uint8_t> cur(states.begin() + std::ptrdiff_t(size_t(index) * w), states.begin() + std::ptrdiff_t(size_t(index + 1) * w));
    const uint8_t* s = cur.data();
    nodes[index].expanded = true;
    // Tested when a position is taken out, not when it is first made: a shorter way to it may
    // still turn up while it waits.
    if (Solved(l, s)) {
      for (uint32_t i = index; nodes[i].parent != UINT32_MAX; i = nodes[i].parent)
        out.moves.push_back({nodes[i].from, nodes[i].to});
      std::reverse(out.moves.begin(), out.moves.end());
      out.status = SolveOutcome::Status::Solved;
      out.states = nodes.size();
      return out;
    }
    for (int a = 0; a < posts; ++a) {
      int ha = l.Height(s, a);
      if (ha == 0) continue;
      // One empty post of a capacity is as good as another.
      uint32_t emptyTried = 0;
      for (int b = 0; b < posts; ++b) {
        if (a == b) continue;
        int hb = l.Height(s, b);
        int capB = l.capacity[size_t(b)];
        if (hb == capB) continue;
        if (hb == 0) {
          // One bit per capacity, so capacities must stay below 32.
          if (emptyTried & (1u << capB)) continue;
          emptyTried |= 1u << capB;
        }
        std::memcpy(next.data(), s, w);
        next[size_t(l.offset[size_t(b)] + hb)] = next[size_t(l.offset[size_t(a)] + ha - 1)];
        next[size_t(l.offset[size_t(a)] + ha - 1)] = 0;
        // The reference stays valid until the next Slot call, which lets the new index be written
        // through it below.
        uint32_t& known = seen.Slot(CanonicalHash(l, next.data()));
        int ng = g + 1;
        if (known != UINT32_MAX) {
          Node& old = nodes[known];
          // The moves of an expanded position's children name its posts in its own order, so
          // only a position not yet expanded may take the shorter way (and its post order).
          // With greed 1 the bound is consistent and an expanded position is never improved.
          if (old.g <= ng || old.expanded) continue;
          old.g = uint16_t(ng);
          old.parent = index;
          old.from = uint8_t(a);
          old.to = uint8_t(b);
          // The same hash may stand for another post order. The bytes must follow the new parent's
          // order, or the recorded moves would name the wrong posts.
          std::memcpy(&states[size_t(known) * w], next.data(), w);
          // The old queue entry stays behind and is skipped later because its g no longer matches.
          open.push({ng + budget.greed * Heuristic(l, next.data()), {ng, known}});
          continue;
        }
        // Checked only for a new position, so the budget limits stored positions, not moves tried.
        if (nodes.size() >= budget.maxStates) {
          out.status = SolveOutcome::Status::OverBudget;
          out.states = nodes.size();
          return out;
        }
        uint32_t id = uint32_t(nodes.size());
        known = id;
        nodes.push_back({index, uint16_t(ng), uint8_t(a), uint8_t(b), false});
        states.insert(states.end(), next.begin(), next.end());
        open.push({ng + budget.greed * Heuristic(l, next.data()), {ng, id}});
      }
    }
  }
  // The queue ran dry, so every position reachable from the start was expanded and none was
  // solved.
  out.status = SolveOutcome::Status::Unsolvable;
  out.states = nodes.size();
  return out;
}

std::optional<std::vector<Move>> Solve(const nrbf::Level& level, const SolveBudget& budget) {
  Board board;
  std::string reason;
  if (!BoardFromLevel(level, board, reason)) return std::nullopt;
  SolveBudget optimal = budget;
  // Overrides the caller's greed, so an answer from here is a shortest one.
  optimal.greed = 1.0;
  SolveOutcome outcome = SolveBoard(board, optimal);
  // Unsolvable and over budget both end as no value, like a record that is not a board; an already
  // solved level gives an empty list instead.
  if (outcome.status != SolveOutcome::Status::Solved) return std::nullopt;
  return outcome.moves;
}

}  // namespace rp::levelkit
