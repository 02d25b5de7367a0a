#include "game/rules/packed_board.h"

namespace rp::rules::packed {

namespace {

// The most hoops of a colour that can stay put on posts smaller than its count: a small knapsack.
int KeptOnSmallPosts(const Shape& s, const uint64_t* w, int colour) {
  int need = s.count[size_t(colour)];
  std::vector<int> best(size_t(need) + 1, 0);
  for (int i = 0; i < s.n; ++i) {
    uint64_t x = w[i];
    if (!x || int(x & 15) != colour + 1 || s.cap[size_t(i)] >= need) continue;
    int h = Height(x);
    uint64_t diff = Breaks(x, h);
    int run = BottomRun(diff, h);
    for (int k = need; k >= s.cap[size_t(i)]; --k) best[size_t(k)] = std::max(best[size_t(k)], best[size_t(k - s.cap[size_t(i)])] + run);
  }
  return best[size_t(need)];
}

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

}  // namespace

// Every hoop moves at least once unless it lies in the bottom run of a post that can end up full
// of its colour; those posts together hold no more than the colour's hoops. When a single post
// takes the whole colour, a hoop of that colour above a break on it leaves and comes back. One
// move changes this bound by at most one.
int BaseBound(const Shape& s, const uint64_t* w) {
  std::array<int, 16> whole{}, smallRun{}, smallCap{};
  for (int i = 0; i < s.n; ++i) {
    uint64_t x = w[i];
    if (!x) continue;
    int h = Height(x);
    int c = int(x & 15) - 1;
    uint64_t diff = Breaks(x, h);
    int run = BottomRun(diff, h);
    int cap = s.cap[size_t(i)], need = s.count[size_t(c)];
    if (cap == need) {
      whole[size_t(c)] = std::max(whole[size_t(c)], WholePostGain(diff, h, run));
    } else if (cap < need && !s.singlePostColours) {
      smallRun[size_t(c)] += run;
      smallCap[size_t(c)] += cap;
    }
  }
  int kept = 0;
  for (int c = 0; c < kColours; ++c) {
    if (!s.count[size_t(c)]) continue;
    int small = smallCap[size_t(c)] <= s.count[size_t(c)] ? smallRun[size_t(c)] : KeptOnSmallPosts(s, w, c);
    kept += std::max(whole[size_t(c)], small);
  }
  return s.hoops - kept;
}

// Moves the base bound misses because posts wait on one another. Say colour c keeps its bottom
// run on post P(c). A hoop that moves only once goes straight to its colour's post, and only
// once everything above that post's kept run has left. So if post p holds a hoop for P(q) and
// post q a hoop for P(p), one of the two cannot wait for the other: it moves twice. Every cycle
// of such waits costs a move, unless the colour of one of its posts gives up its kept run there,
// which costs the difference to its next best place; cycles that share no hoop and use each post
// no more often than that difference each add one. A colour that keeps as many on several posts
// is left out (a valid bound whatever it chooses) and, only when that is not enough to reach
// `cutAt`, tried on each post, the fewest moves over the choices counting. With `cutAt` 0 the
// choices are always tried.
int Blocked(const Shape& s, const uint64_t* w, int cutAt, const Interrupt* interrupt) {
  if (WaitsWeighedExactly(s)) return cutAt > 0 ? Waits(s, w, cutAt, interrupt) : WaitsExactly(s, w, interrupt);
  return Packed(s, w, cutAt);
}

int Packed(const Shape& s, const uint64_t* w, int cutAt) {
  std::array<int, 16> best{}, alt{}, smallRun{}, smallCap{};
  std::array<uint64_t, 16> ties{};  // the posts where each colour keeps its best
  std::array<int, kMaxPosts> runOf{};
  for (int i = 0; i < s.n; ++i) {
    uint64_t x = w[i];
    if (!x) continue;
    int h = Height(x);
    int c = int(x & 15) - 1;
    uint64_t diff = Breaks(x, h);
    int run = BottomRun(diff, h);
    runOf[size_t(i)] = run;
    int cap = s.cap[size_t(i)], need = s.count[size_t(c)];
    if (cap == need) {
      int benefit = WholePostGain(diff, h, run);
      if (benefit > best[size_t(c)]) {
        alt[size_t(c)] = best[size_t(c)];
        best[size_t(c)] = benefit;
        ties[size_t(c)] = 1ull << i;
      } else if (benefit == best[size_t(c)] && benefit > 0) {
        ties[size_t(c)] |= 1ull << i;
      } else {
        alt[size_t(c)] = std::max(alt[size_t(c)], benefit);
      }
    } else if (cap < need) {
      smallRun[size_t(c)] += run;
      smallCap[size_t(c)] += cap;
    }
  }
  // Nodes: first the colours with one best post, then the tied ones.
  int colourOf[16], slack[16], post[16];
  int fixed = 0, m = 0, combos = 1;
  for (int pass = 0; pass < 2; ++pass)
    for (int c = 0; c < kColours; ++c) {
      uint64_t t = ties[size_t(c)];
      // Mostly none or one, which needs no count (nor the library call it is without POPCNT).
      int choices = (t & (t - 1)) == 0 ? int(t != 0) : std::popcount(t);
      if (!choices || (choices > 1) != (pass == 1)) continue;
      int small = smallCap[size_t(c)] <= s.count[size_t(c)] ? smallRun[size_t(c)] : KeptOnSmallPosts(s, w, c);
      int k = best[size_t(c)] - std::max({alt[size_t(c)], small, 0});
      if (k < 1 || combos * choices > 32) continue;
      combos *= choices;
      colourOf[m] = c;
      slack[m] = k;
      post[m] = std::countr_zero(ties[size_t(c)]);
      ++m;
      if (pass == 0) fixed = m;
    }
  // Colours that keep nothing anywhere and fill a single post: each ends on a post that is empty
  // now or on one that must first be emptied of everything. Where they outnumber the empty posts
  // of their capacity, some must take a post in use. Weighed only for a cut: each is tried on an
  // empty post while one is left, and on every post in use it could take, one that no chosen
  // colour keeps hoops on, or one that its colour then gives up at the cost of its slack.
  int freeColour[16], nfree = 0;
  uint64_t emptyOf[kMaxCapacity + 1] = {}, postsOf[kMaxCapacity + 1] = {};
  int smallest = kMaxCapacity;
  for (int i = 0; i < s.n; ++i) {
    (w[i] ? postsOf : emptyOf)[s.cap[size_t(i)]] |= 1ull << i;
    smallest = std::min(smallest, s.cap[size_t(i)]);
  }
  int emptiesLeft[kMaxCapacity + 1] = {};
  if (cutAt > 0)
    for (int need = 1; need <= smallest; ++need) {
      if (!postsOf[need]) continue;
      int first = nfree;
      for (int c = 0; c < kColours; ++c)
        if (s.count[size_t(c)] == need && !ties[size_t(c)]) freeColour[nfree++] = c;
      // As many as there are empty posts can all take one, which waits on nothing.
      emptiesLeft[need] = std::popcount(emptyOf[need]);
      if (nfree - first <= emptiesLeft[need]) nfree = first;
    }
  int kept[32], capOf[32], colour[32];
  for (int k = 0; k < m; ++k) {
    colour[k] = colourOf[k];
    capOf[k] = slack[k];
  }
  // The cycles among the first `nodes` nodes, leaving out those in `dropped`; counted only up to
  // `enough` where more would change nothing.
  auto evaluate = [&](int nodes, uint32_t dropped, int enough = INT32_MAX) {
    std::array<int, 16> targetOf;
    targetOf.fill(-1);
    int idx[16], n = 0;
    for (int k = 0; k < nodes; ++k)
      if (!(dropped >> k & 1)) {
        targetOf[size_t(colour[k])] = n;
        idx[n++] = k;
      }
    if (n < 2) return 0;
    uint8_t mult[16][16] = {};
    int caps[16];
    for (int a = 0; a < n; ++a) {
      int k = idx[a];
      caps[a] = capOf[k];
      uint64_t x = w[post[k]];
      int h = Height(x);
      for (int j = k < m ? runOf[size_t(post[k])] : kept[k]; j < h; ++j) {
        int t = targetOf[size_t(((x >> (4 * j)) & 15) - 1)];
        if (t >= 0 && t != a) ++mult[a][t];
      }
    }
    return PackCycles(n, mult, caps, enough);
  };
  int without = evaluate(fixed, 0);
  if ((m == fixed && nfree == 0) || (cutAt > 0 && without >= cutAt)) return without;
  auto choose = [&](int combo) {
    for (int k = fixed; k < m; ++k) {
      uint64_t t = ties[size_t(colourOf[k])];
      int choices = std::popcount(t);
      for (int pick = combo % choices; pick > 0; --pick) t &= t - 1;
      combo /= choices;
      post[k] = std::countr_zero(t);
    }
  };
  if (cutAt <= 0) {
    int fewest = INT32_MAX;
    for (int combo = 0; combo < combos && fewest > without; ++combo) {
      choose(combo);
      fewest = std::min(fewest, evaluate(m, 0));
    }
    return std::max(without, fewest);
  }
  // What keeping free colour c on post i costs beyond the base bound: each of its hoops there
  // above a hoop of another colour leaves and comes back.
  auto loss = [&](int c, int i) {
    uint64_t x = w[i];
    int h = Height(x), on = 0;
    if (int(x & 15) - 1 == c) {
      uint64_t diff = Breaks(x, h);
      int run = BottomRun(diff, h);
      return -WholePostGain(diff, h, run);
    }
    for (int k = 0; k < h; ++k) on += int((x >> (4 * k)) & 15) == c + 1;
    return on;
  };
  // Whether some choice costs less than `cutAt`. The cycles among the chosen colours alone,
  // those a choice drops left out, are already a bound for every choice that drops the same, so
  // they are weighed once per dropped set and the whole graph only where they fall short of the
  // cut. Three colours with nothing kept on fourteen posts make thousands of choices; past
  // kChoices weighings a choice counts as below the cut, which only weakens the bound.
  constexpr int kChoices = 8192;
  bool below = false;
  int weighings = 0;
  uint64_t chosen = 0;
  uint32_t knownDrop[16];
  int knownCycles[16], known = 0;
  // Per post: what keeping each free colour there costs, and the chosen colour kept there.
  int lossOf[16][kMaxPosts], nodeAt[kMaxPosts];
  auto place = [&](auto& self, int f, uint64_t used, uint32_t dropped, int extra) -> void {
    if (below || extra >= cutAt) return;
    if (f == nfree) {
      int alone = -1;
      // Only the chosen colours' part of the dropped set matters to them.
      uint32_t ours = dropped & ((1u << m) - 1);
      for (int q = 0; q < known && alone < 0; ++q)
        if (knownDrop[q] == ours) alone = knownCycles[q];
      if (alone < 0) {
        alone = evaluate(m, ours, cutAt);
        if (known < 16) knownDrop[known] = ours, knownCycles[known++] = alone;
      }
      if (extra + alone >= cutAt) return;
      below = ++weighings > kChoices || extra + std::max(alone, evaluate(m + nfree, dropped, cutAt - extra)) < cutAt;
      return;
    }
    int c = freeColour[f], k = m + f;
    // On an empty post the colour waits on nothing: its node is left out.
    if (int& left = emptiesLeft[s.count[size_t(c)]]; left > 0) {
      --left;
      self(self, f + 1, used, dropped | 1u << k, extra);
      ++left;
    }
    for (uint64_t open : {~chosen, chosen})
      for (uint64_t t = postsOf[s.count[size_t(c)]] & ~used & open; t && !below; t &= t - 1) {
        int i = std::countr_zero(t);
        int cost = extra + lossOf[f][i];
        uint32_t drop = dropped;
        // A post keeps only its bottom colour, so at most one chosen colour gives it up.
        if (int j = nodeAt[i]; j >= 0) {
          drop |= 1u << j;
          cost += slack[j];
        }
        colour[k] = c;
        post[k] = i;
        capOf[k] = 1 << 20;
        kept[k] = int(w[i] & 15) - 1 == c ? runOf[size_t(i)] : 0;
        self(self, f + 1, used | 1ull << i, drop, cost);
      }
  };
  for (int f = 0; f < nfree; ++f)
    for (int i = 0; i < s.n; ++i) lossOf[f][i] = std::max(0, loss(freeColour[f], i));
  for (int combo = 0; combo < combos && !below; ++combo) {
    choose(combo);
    known = 0;
    chosen = 0;
    std::fill(nodeAt, nodeAt + s.n, -1);
    for (int k = 0; k < m; ++k) {
      chosen |= 1ull << post[k];
      nodeAt[post[k]] = k;
    }
    place(place, 0, 0, 0, 0);
  }
  // Every choice reaches the cut, or the bound without the ties stands.
  return below ? without : cutAt;
}

int Bound(const Shape& s, const uint64_t* w) { return BaseBound(s, w) + Blocked(s, w, 0); }

// The hoops of one colour that Bound counts as staying put. A move changes only the count of the
// colour it moves, so a child's bound is its parent's corrected for that colour alone.
int Kept(const Shape& s, const uint64_t* w, int c) {
  int need = s.count[size_t(c)];
  int whole = 0, smallRun = 0, smallCap = 0;
  for (int i = 0; i < s.n; ++i) {
    uint64_t x = w[i];
    if (!x || int(x & 15) != c + 1) continue;
    int h = Height(x);
    uint64_t diff = Breaks(x, h);
    int run = BottomRun(diff, h);
    int cap = s.cap[size_t(i)];
    if (cap == need) {
      whole = std::max(whole, WholePostGain(diff, h, run));
    } else if (cap < need && !s.singlePostColours) {
      smallRun += run;
      smallCap += cap;
    }
  }
  int small = smallCap <= need ? smallRun : KeptOnSmallPosts(s, w, c);
  return std::max(whole, small);
}

}  // namespace rp::rules::packed
