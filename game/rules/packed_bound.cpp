// The quicker, weaker count of the moves posts waiting on one another add (Packed): the colours'
// kept runs as nodes, the waits between them as edges, and a greedy packing of the cycles they
// form; where the colours that keep nothing must take posts in use, the places they may take are
// weighed against a cut.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "game/rules/packed_board.h"

namespace rp::rules::packed {

namespace {

// The most cycles of waiting posts that share no hoop, each post in at most capOf of them; or
// any number from `enough` up, once that many are found.
// mult[a][b]: hoops on a's post, above its kept run, whose colour's place is b's post.
int PackCycles(int m, uint8_t (&mult)[16][16], int (&capOf)[16], int enough) {
  int cycles = 0;
  for (int a = 0; a < m; ++a)
    for (int b = a + 1; b < m; ++b) {
      if (!mult[a][b] || !mult[b][a]) continue;
      int k = std::min(std::min(int(mult[a][b]), int(mult[b][a])), std::min(capOf[a], capOf[b]));
      if (k <= 0) continue;
      cycles += k;
      if (cycles >= enough) return cycles;
      capOf[a] -= k, capOf[b] -= k;
      mult[a][b] = uint8_t(mult[a][b] - k), mult[b][a] = uint8_t(mult[b][a] - k);
    }
  // Longer cycles: the shortest one through each post in turn, until none is left.
  uint32_t adj[16], alive = 0;
  for (int u = 0; u < m; ++u) {
    adj[u] = 0;
    if (capOf[u] > 0) alive |= 1u << u;
    for (int v = 0; v < m; ++v)
      if (mult[u][v]) adj[u] |= 1u << v;
  }
  for (bool found = true; found;) {
    found = false;
    for (uint32_t start = alive; start; start &= start - 1) {
      int a = std::countr_zero(start);
      if (!(alive >> a & 1)) continue;
      int parent[16];
      uint32_t seen = 1u << a, frontier = seen;
      int last = -1;
      while (frontier && last < 0) {
        uint32_t next = 0;
        for (uint32_t f = frontier; f && last < 0; f &= f - 1) {
          int u = std::countr_zero(f);
          uint32_t out = adj[u] & alive;
          if (out >> a & 1) {
            last = u;
            break;
          }
          out &= ~seen;
          seen |= out;
          next |= out;
          for (; out; out &= out - 1) parent[std::countr_zero(out)] = u;
        }
        frontier = next;
      }
      if (last < 0) continue;
      found = true;
      if (++cycles >= enough) return cycles;
      for (int v = last, to = a;; to = v, v = parent[v]) {
        if (--capOf[v] <= 0) alive &= ~(1u << v);
        if (--mult[v][to] == 0) adj[v] &= ~(1u << to);
        if (v == a) break;
      }
    }
  }
  return cycles;
}

// What each colour keeps where it stands: its best gain on a post that takes the whole colour
// and the posts tied for it, the next best gain, and its bottom runs on posts smaller than its count.
struct Keeps {
  std::array<int, 16> best{}, alt{}, smallRun{}, smallCap{};
  std::array<uint64_t, 16> ties{};  // the posts where each colour keeps its best
  std::array<int, kMaxPosts> runOf{};
};

Keeps WeighKeeps(const Shape& s, const uint64_t* w) {
  Keeps k;
  for (int i = 0; i < s.n; ++i) {
    uint64_t x = w[i];
    if (!x) continue;
    int h = Height(x);
    int c = int(x & 15) - 1;
    uint64_t diff = Breaks(x, h);
    int run = BottomRun(diff, h);
    k.runOf[size_t(i)] = run;
    int cap = s.cap[size_t(i)], need = s.count[size_t(c)];
    if (cap == need) {
      int benefit = WholePostGain(diff, h, run);
      if (benefit > k.best[size_t(c)]) {
        k.alt[size_t(c)] = k.best[size_t(c)];
        k.best[size_t(c)] = benefit;
        k.ties[size_t(c)] = 1ull << i;
      } else if (benefit == k.best[size_t(c)] && benefit > 0) {
        k.ties[size_t(c)] |= 1ull << i;
      } else {
        k.alt[size_t(c)] = std::max(k.alt[size_t(c)], benefit);
      }
    } else if (cap < need) {
      k.smallRun[size_t(c)] += run;
      k.smallCap[size_t(c)] += cap;
    }
  }
  return k;
}

// One count of the packed bound. Nodes 0..m-1 are the colours that keep hoops somewhere, those
// with one best post first (up to `fixed_`), then the tied ones, whose posts each choice picks;
// nodes from m on are the free colours a cut places.
class PackedBound {
 public:
  PackedBound(const Shape& s, const uint64_t* w) : s_(s), w_(w), keeps_(WeighKeeps(s, w)) {}

  int Count(int cutAt) {
    MakeNodes();
    if (cutAt > 0) FindFreeColours();
    int without = Evaluate(fixed_, 0);
    if ((m_ == fixed_ && nfree_ == 0) || (cutAt > 0 && without >= cutAt)) return without;
    if (cutAt <= 0) {
      int fewest = INT32_MAX;
      for (int combo = 0; combo < combos_ && fewest > without; ++combo) {
        Choose(combo);
        fewest = std::min(fewest, Evaluate(m_, 0));
      }
      return std::max(without, fewest);
    }
    // Every choice reaches the cut, or the bound without the ties stands.
    return SomeChoiceBelow(cutAt) ? without : cutAt;
  }

 private:
  const Shape& s_;
  const uint64_t* w_;
  const Keeps keeps_;
  int colourOf_[16], slack_[16], post_[16];
  int fixed_ = 0, m_ = 0, combos_ = 1;
  int kept_[32], capOf_[32], colour_[32];
  // The free colours, and per capacity the empty posts, the posts in use and the empty ones left.
  int freeColour_[16], nfree_ = 0;
  uint64_t emptyOf_[kMaxCapacity + 1] = {}, postsOf_[kMaxCapacity + 1] = {};
  int emptiesLeft_[kMaxCapacity + 1] = {};
  // The weighing of free colours' places against a cut.
  bool below_ = false;
  int weighings_ = 0;
  uint64_t chosen_ = 0;
  uint32_t knownDrop_[16];
  int knownCycles_[16], known_ = 0;
  // Per post: what keeping each free colour there costs, and the chosen colour kept there.
  int lossOf_[16][kMaxPosts], nodeAt_[kMaxPosts];

  // Three colours with nothing kept on fourteen posts make thousands of choices; past this many
  // weighings a choice counts as below the cut, which only weakens the bound.
  static constexpr int kChoices = 8192;

  void MakeNodes() {
    for (int pass = 0; pass < 2; ++pass)
      for (int c = 0; c < kColours; ++c) {
        uint64_t t = keeps_.ties[size_t(c)];
        // Mostly none or one, which needs no count (nor the library call it is without POPCNT).
        int choices = (t & (t - 1)) == 0 ? int(t != 0) : std::popcount(t);
        if (!choices || (choices > 1) != (pass == 1)) continue;
        int small = keeps_.smallCap[size_t(c)] <= s_.count[size_t(c)] ? keeps_.smallRun[size_t(c)] : KeptOnSmallPosts(s_, w_, c);
        int k = keeps_.best[size_t(c)] - std::max({keeps_.alt[size_t(c)], small, 0});
        if (k < 1 || combos_ * choices > 32) continue;
        combos_ *= choices;
        colourOf_[m_] = c;
        slack_[m_] = k;
        post_[m_] = std::countr_zero(t);
        ++m_;
        if (pass == 0) fixed_ = m_;
      }
    for (int k = 0; k < m_; ++k) {
      colour_[k] = colourOf_[k];
      capOf_[k] = slack_[k];
    }
  }

  // Colours that keep nothing anywhere and fill a single post: each ends on a post that is empty
  // now or on one that must first be emptied of everything. Where they outnumber the empty posts
  // of their capacity, some must take a post in use. Weighed only for a cut: each is tried on an
  // empty post while one is left, and on every post in use it could take, one that no chosen
  // colour keeps hoops on, or one that its colour then gives up at the cost of its slack.
  void FindFreeColours() {
    int smallest = kMaxCapacity;
    for (int i = 0; i < s_.n; ++i) {
      (w_[i] ? postsOf_ : emptyOf_)[s_.cap[size_t(i)]] |= 1ull << i;
      smallest = std::min(smallest, s_.cap[size_t(i)]);
    }
    for (int need = 1; need <= smallest; ++need) {
      if (!postsOf_[need]) continue;
      int first = nfree_;
      for (int c = 0; c < kColours; ++c)
        if (s_.count[size_t(c)] == need && !keeps_.ties[size_t(c)]) freeColour_[nfree_++] = c;
      // As many as there are empty posts can all take one, which waits on nothing.
      emptiesLeft_[need] = std::popcount(emptyOf_[need]);
      if (nfree_ - first <= emptiesLeft_[need]) nfree_ = first;
    }
  }

  // The cycles among the first `nodes` nodes, leaving out those in `dropped`; counted only up to
  // `enough` where more would change nothing.
  int Evaluate(int nodes, uint32_t dropped, int enough = INT32_MAX) const {
    std::array<int, 16> targetOf;
    targetOf.fill(-1);
    int idx[16], n = 0;
    for (int k = 0; k < nodes; ++k)
      if (!(dropped >> k & 1)) {
        targetOf[size_t(colour_[k])] = n;
        idx[n++] = k;
      }
    if (n < 2) return 0;
    uint8_t mult[16][16] = {};
    int caps[16];
    for (int a = 0; a < n; ++a) {
      int k = idx[a];
      caps[a] = capOf_[k];
      uint64_t x = w_[post_[k]];
      int h = Height(x);
      for (int j = k < m_ ? keeps_.runOf[size_t(post_[k])] : kept_[k]; j < h; ++j) {
        int t = targetOf[size_t(((x >> (4 * j)) & 15) - 1)];
        if (t >= 0 && t != a) ++mult[a][t];
      }
    }
    return PackCycles(n, mult, caps, enough);
  }

  // Places the tied colours on the posts of choice `combo`.
  void Choose(int combo) {
    for (int k = fixed_; k < m_; ++k) {
      uint64_t t = keeps_.ties[size_t(colourOf_[k])];
      int choices = std::popcount(t);
      for (int pick = combo % choices; pick > 0; --pick) t &= t - 1;
      combo /= choices;
      post_[k] = std::countr_zero(t);
    }
  }

  // What keeping free colour c on post i costs beyond the base bound: each of its hoops there
  // above a hoop of another colour leaves and comes back.
  int Loss(int c, int i) const {
    uint64_t x = w_[i];
    int h = Height(x), on = 0;
    if (int(x & 15) - 1 == c) {
      uint64_t diff = Breaks(x, h);
      int run = BottomRun(diff, h);
      return -WholePostGain(diff, h, run);
    }
    for (int k = 0; k < h; ++k) on += int((x >> (4 * k)) & 15) == c + 1;
    return on;
  }

  // Whether some choice costs less than `cutAt`. The cycles among the chosen colours alone, those
  // a choice drops left out, are already a bound for every choice that drops the same, so they
  // are weighed once per dropped set and the whole graph only where they fall short of the cut.
  bool SomeChoiceBelow(int cutAt) {
    for (int f = 0; f < nfree_; ++f)
      for (int i = 0; i < s_.n; ++i) lossOf_[f][i] = std::max(0, Loss(freeColour_[f], i));
    for (int combo = 0; combo < combos_ && !below_; ++combo) {
      Choose(combo);
      known_ = 0;
      chosen_ = 0;
      std::fill(nodeAt_, nodeAt_ + s_.n, -1);
      for (int k = 0; k < m_; ++k) {
        chosen_ |= 1ull << post_[k];
        nodeAt_[post_[k]] = k;
      }
      Place(cutAt, 0, 0, 0, 0);
    }
    return below_;
  }

  // Places free colour f and those after it, given the posts `used` so far, the nodes `dropped`
  // and the moves `extra` the places chosen cost.
  void Place(int cutAt, int f, uint64_t used, uint32_t dropped, int extra) {
    if (below_ || extra >= cutAt) return;
    if (f == nfree_) {
      Weigh(cutAt, dropped, extra);
      return;
    }
    int c = freeColour_[f], k = m_ + f;
    // On an empty post the colour waits on nothing: its node is left out.
    if (int& left = emptiesLeft_[s_.count[size_t(c)]]; left > 0) {
      --left;
      Place(cutAt, f + 1, used, dropped | 1u << k, extra);
      ++left;
    }
    for (uint64_t open : {~chosen_, chosen_})
      for (uint64_t t = postsOf_[s_.count[size_t(c)]] & ~used & open; t && !below_; t &= t - 1) {
        int i = std::countr_zero(t);
        int cost = extra + lossOf_[f][i];
        uint32_t drop = dropped;
        // A post keeps only its bottom colour, so at most one chosen colour gives it up.
        if (int j = nodeAt_[i]; j >= 0) {
          drop |= 1u << j;
          cost += slack_[j];
        }
        colour_[k] = c;
        post_[k] = i;
        capOf_[k] = 1 << 20;
        kept_[k] = int(w_[i] & 15) - 1 == c ? keeps_.runOf[size_t(i)] : 0;
        Place(cutAt, f + 1, used | 1ull << i, drop, cost);
      }
  }

  // One complete placing of the free colours: below the cut or not.
  void Weigh(int cutAt, uint32_t dropped, int extra) {
    int alone = -1;
    // Only the chosen colours' part of the dropped set matters to them.
    uint32_t ours = dropped & ((1u << m_) - 1);
    for (int q = 0; q < known_ && alone < 0; ++q)
      if (knownDrop_[q] == ours) alone = knownCycles_[q];
    if (alone < 0) {
      alone = Evaluate(m_, ours, cutAt);
      if (known_ < 16) knownDrop_[known_] = ours, knownCycles_[known_++] = alone;
    }
    if (extra + alone >= cutAt) return;
    below_ = ++weighings_ > kChoices || extra + std::max(alone, Evaluate(m_ + nfree_, dropped, cutAt - extra)) < cutAt;
  }
};

}  // namespace

int Packed(const Shape& s, const uint64_t* w, int cutAt) { return PackedBound(s, w).Count(cutAt); }

}  // namespace rp::rules::packed
