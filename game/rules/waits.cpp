// The moves posts waiting on one another add, weighed exactly over every choice of where each
// colour ends, for boards where every colour fills a single post.
//
// Fix where each colour ends. A hoop that moves only once goes straight there, and only once
// everything above it has left its post and everything above the kept run has left the post it
// goes to. So post X waits for post Q when Q holds hoops of X's colour and X has something to
// clear: an edge X -> Q weighing as many hoops. Any order of first moves breaks every cycle of
// these waits, and the hoops on the edges it breaks move twice; so the fewest extra moves are
// the lightest set of edges whose removal leaves no cycle. A colour may end on a post other than
// its best one at the cost of the hoops it then fails to keep, and the bound is the least, over
// all such choices, of that cost and those edges.
#include "game/rules/packed_board.h"

namespace rp::rules::packed {

namespace {

constexpr int kNodes = 16;
// Steps of one weighing (choices tried and cuts weighed): about a second on a tangle of twelve
// colours on thirteen posts of six; no position of the pack takes a quarter of it.
constexpr int kWork = 1 << 22;
// Steps between looks at the clock and the stop flag.
constexpr int kWorkBetweenLooks = 1 << 10;

// Counts a weighing's steps, and ends it early once the clock or the stop flag says so.
struct Steps {
  int left = kWork;
  const Interrupt* interrupt = nullptr;
  bool Take() {
    if (left < 0) return false;
    // From the first step on, so that a flag raised before the weighing stops it at once.
    if ((left-- & (kWorkBetweenLooks - 1)) == 0 && interrupt && interrupt->Raised()) left = -1;
    return left >= 0;
  }
};

struct Graph {
  int n = 0;
  uint8_t w[kNodes][kNodes] = {};
  uint32_t out[kNodes] = {};
};

// The nodes that lie on some cycle: those with no edge in or none out are dropped until none is.
uint32_t OnCycles(const uint32_t* out, uint32_t alive) {
  for (;;) {
    uint32_t in = 0, keep = 0;
    for (uint32_t t = alive; t; t &= t - 1) {
      int u = std::countr_zero(t);
      uint32_t o = out[u] & alive;
      in |= o;
      if (o) keep |= 1u << u;
    }
    keep &= in;
    if (keep == alive) return alive;
    alive = keep;
  }
}

// A shortest cycle among the nodes in `alive`, its nodes in order in `cycle`; its length, or 0.
int ShortestCycle(const uint32_t* out, uint32_t alive, int (&cycle)[kNodes]) {
  uint32_t in[kNodes] = {};
  for (uint32_t t = alive; t; t &= t - 1) {
    int u = std::countr_zero(t);
    for (uint32_t o = out[u] & alive; o; o &= o - 1) in[std::countr_zero(o)] |= 1u << u;
  }
  for (uint32_t t = alive; t; t &= t - 1) {
    int u = std::countr_zero(t);
    if (uint32_t both = out[u] & in[u] & alive) {
      cycle[0] = u, cycle[1] = std::countr_zero(both);
      return 2;
    }
  }
  // Three: u -> v -> x with x -> u.
  for (uint32_t t = alive; t; t &= t - 1) {
    int u = std::countr_zero(t);
    for (uint32_t o = out[u] & alive; o; o &= o - 1) {
      int v = std::countr_zero(o);
      if (uint32_t back = out[v] & in[u] & alive) {
        cycle[0] = u, cycle[1] = v, cycle[2] = std::countr_zero(back);
        return 3;
      }
    }
  }
  int best = 0;
  for (uint32_t t = alive; t; t &= t - 1) {
    int a = std::countr_zero(t);
    int parent[kNodes];
    uint32_t seen = 1u << a, frontier = seen;
    int len = 1, last = -1;
    while (frontier && last < 0 && (best == 0 || len < best)) {
      uint32_t next = 0;
      for (uint32_t f = frontier; f; f &= f - 1) {
        int u = std::countr_zero(f);
        if (out[u] >> a & 1) {
          last = u;
          break;
        }
        uint32_t fresh = out[u] & alive & ~seen;
        seen |= fresh;
        next |= fresh;
        for (; fresh; fresh &= fresh - 1) parent[std::countr_zero(fresh)] = u;
      }
      if (last < 0) ++len, frontier = next;
    }
    if (last < 0 || (best && len >= best)) continue;
    best = len;
    for (int v = last, k = len - 1;; v = parent[v], --k) {
      cycle[k] = v;
      if (v == a) break;
    }
    if (best == 4) break;  // none of two or three, so none is shorter
  }
  return best;
}

// Cycles that share no unit of weight, each taking what its lightest edge has left, until the
// count reaches `enough`: every cut takes a unit from each of them. Edges in `fixed` may not be
// cut, so they weigh `enough`.
// `first` is a shortest cycle of the graph as given, of `len` nodes.
int PackedCycles(const Graph& g, const uint32_t* fixed, uint32_t alive, int enough, const int (&first)[kNodes], int len) {
  uint32_t out[kNodes];
  uint8_t left[kNodes][kNodes];
  std::memcpy(out, g.out, sizeof out);
  std::memcpy(left, g.w, sizeof left);
  int packed = 0;
  int cycle[kNodes];
  std::memcpy(cycle, first, sizeof cycle);
  for (bool given = true;; given = false) {
    if (!given) {
      alive = OnCycles(out, alive);
      len = ShortestCycle(out, alive, cycle);
    }
    if (len == 0) return packed;
    int take = enough;
    for (int k = 0; k < len; ++k) {
      int u = cycle[k], v = cycle[(k + 1) % len];
      if (!(fixed[u] >> v & 1)) take = std::min(take, int(left[u][v]));
    }
    packed += take;
    if (packed >= enough) return enough;
    for (int k = 0; k < len; ++k) {
      int u = cycle[k], v = cycle[(k + 1) % len];
      if (fixed[u] >> v & 1) continue;
      left[u][v] = uint8_t(left[u][v] - take);
      if (!left[u][v]) out[u] &= ~(1u << v);
    }
  }
}

// The lightest set of edges outside `fixed` whose removal leaves no cycle, or `budget` when it
// is no lighter. Every such set holds an edge of any one cycle: the k-th edge of a shortest
// cycle is tried with the ones before it kept, so no set is weighed twice.
int CutCycles(Graph& g, uint32_t* fixed, int budget, Steps& steps) {
  if (budget <= 0) return budget;
  // Out of steps, nothing is claimed: what the branches above found is still a lower bound.
  if (!steps.Take()) return 0;
  uint32_t alive = OnCycles(g.out, (1u << g.n) - 1);
  int cycle[kNodes];
  int len = ShortestCycle(g.out, alive, cycle);
  if (len == 0) return 0;
  if (budget == 1 || PackedCycles(g, fixed, alive, budget, cycle, len) >= budget) return budget;
  int best = budget;
  uint32_t saved[kNodes];
  std::memcpy(saved, fixed, sizeof saved);
  for (int k = 0; k < len; ++k) {
    int u = cycle[k], v = cycle[(k + 1) % len];
    int weight = g.w[u][v];
    if (!(fixed[u] >> v & 1) && weight < best) {
      g.out[u] &= ~(1u << v);
      best = std::min(best, weight + CutCycles(g, fixed, best - weight, steps));
      g.out[u] |= 1u << v;
    }
    fixed[u] |= 1u << v;
  }
  std::memcpy(fixed, saved, sizeof saved);
  return best;
}

int CutCycles(Graph& g, int budget, Steps& steps) {
  uint32_t fixed[kNodes] = {};
  return CutCycles(g, fixed, budget, steps);
}

// Whether `from` reaches `to` along the edges.
bool Reaches(const Graph& g, uint32_t from, int to) {
  uint32_t seen = from, frontier = from;
  while (frontier) {
    if (seen >> to & 1) return true;
    uint32_t next = 0;
    for (uint32_t f = frontier; f; f &= f - 1) next |= g.out[std::countr_zero(f)];
    frontier = next & ~seen;
    seen |= next;
  }
  return seen >> to & 1;
}

struct Choices {
  const Shape& s;
  int n = 0;
  uint8_t held[kNodes][kColours] = {};  // hoops of each colour on each post
  int height[kNodes] = {}, bottom[kNodes] = {}, run[kNodes] = {};
  // Each colour's places within the budget, cheapest first: post and what it costs.
  int colours[kColours] = {}, ncolours = 0;
  int options[kColours][kNodes][2] = {};
  int noptions[kColours] = {};
  bool taken[kNodes] = {};
  // The waits among the posts chosen so far: a chosen post with something to clear waits on
  // every post holding hoops of its colour, and choosing more only adds waits.
  Graph g;
  int best = 0;
  // Whether the first choice found below the budget ends the search; the answer is then only
  // as high as the least that the choices not yet tried could reach.
  bool firstBelow = false, done = false;
  // Steps left before the weighing stops short: a tangle of many colours can take ages. What it
  // has not weighed then counts only as much as it was known to cost when it stopped.
  Steps steps;
  int floor = INT32_MAX;

  explicit Choices(const Shape& shape) : s(shape) {}

  // `waits`: the lightest cut of the graph as it stands, which no further choice lowers.
  // `open`: the least any choice not yet tried above this one could reach.
  void Place(int i, int extra, int waits, int open) {
    if (i == ncolours) {
      best = extra + waits;
      if (firstBelow) best = std::min(best, open), done = true;
      return;
    }
    // What the colours still to place cost at the least, each on its cheapest post still free.
    int owed = 0;
    int cheapest[kColours];
    for (int j = i; j < ncolours; ++j) {
      int d = colours[j], k = 0;
      while (k < noptions[d] && taken[options[d][k][0]]) ++k;
      if (k == noptions[d]) return;
      cheapest[j] = options[d][k][1];
      owed += cheapest[j];
    }
    if (extra + waits + owed >= best) return;
    if (steps.left < 0) {
      floor = std::min(floor, extra + waits + owed);
      return;
    }
    // The colour with the fewest places left within the budget goes next: its choices are few
    // and narrow the others' soonest.
    int pick = i, fewest = INT32_MAX;
    for (int j = i; j < ncolours && fewest > 1; ++j) {
      int d = colours[j], room = best - extra - waits - (owed - cheapest[j]), places = 0;
      for (int k = 0; k < noptions[d] && options[d][k][1] < room; ++k) places += !taken[options[d][k][0]];
      if (places < fewest) fewest = places, pick = j;
    }
    std::swap(colours[i], colours[pick]);
    std::swap(cheapest[i], cheapest[pick]);
    int others = owed - cheapest[i];
    int c = colours[i];
    // Put back on the way out, so the caller's loop sees its order.
    struct Restore {
      int* a;
      int* b;
      ~Restore() { std::swap(*a, *b); }
    } restore{&colours[i], &colours[pick]};
    uint32_t emptyTried = 0;  // empty posts of one capacity are interchangeable
    for (int k = 0; k < noptions[c] && !done; ++k) {
      int q = options[c][k][0], cost = options[c][k][1];
      if (extra + cost + waits + others >= best) break;
      if (steps.left < 0) {
        floor = std::min(floor, extra + cost + waits + others);
        break;
      }
      if (taken[q]) continue;
      if (height[q] == 0) {
        uint32_t bit = 1u << s.cap[size_t(q)];
        if (emptyTried & bit) continue;
        emptyTried |= bit;
      }
      taken[q] = true;
      steps.Take();
      uint32_t out = 0;
      if (!(bottom[q] == c && run[q] == height[q]))
        for (int p = 0; p < n; ++p) {
          g.w[q][p] = held[p][c];
          if (p != q && held[p][c]) out |= 1u << p;
        }
      g.out[q] = out;
      int more = waits;
      // New waits matter only where they close a cycle through this post.
      if (out && Reaches(g, out, q)) more = CutCycles(g, best - extra - cost - others, steps);
      // Later options cost no less than this one.
      int rest = k + 1 < noptions[c] ? extra + options[c][k + 1][1] + waits + others : INT32_MAX;
      if (extra + cost + more + others < best) Place(i + 1, extra + cost, more, std::min(open, rest));
      g.out[q] = 0;
      taken[q] = false;
    }
  }
};

}  // namespace

bool WaitsWeighedExactly(const Shape& s) { return s.singlePostColours && s.n <= kNodes; }

namespace {

int Weigh(const Shape& s, const uint64_t* w, int cutAt, bool firstBelow, const Interrupt* interrupt) {
  Choices ch(s);
  ch.firstBelow = firstBelow;
  ch.steps.interrupt = interrupt;
  const int n = s.n;
  ch.n = n;
  for (int q = 0; q < n; ++q) {
    uint64_t x = w[q];
    int h = Height(x);
    ch.height[q] = h;
    ch.bottom[q] = x ? int(x & 15) - 1 : -1;
    ch.run[q] = x ? BottomRun(Breaks(x, h), h) : 0;
    for (int k = 0; k < h; ++k) ++ch.held[q][((x >> (4 * k)) & 15) - 1];
  }
  // What each colour gains by ending on post q, as the base bound counts it: the bottom run it
  // keeps, less its hoops above a break there that leave and come back; on a post whose bottom is
  // another colour, every hoop of its own there leaves and comes back. A place costs what it
  // gains less than the best.
  for (int c = 0; c < kColours; ++c) {
    int need = s.count[size_t(c)];
    if (!need) continue;
    int gain[kNodes], best = 0;
    for (int q = 0; q < n; ++q) {
      gain[q] = INT32_MIN;
      if (s.cap[size_t(q)] != need) continue;
      if (ch.bottom[q] == c)
        gain[q] = WholePostGain(Breaks(w[q], ch.height[q]), ch.height[q], ch.run[q]);
      else
        gain[q] = -int(ch.held[q][c]);
      best = std::max(best, gain[q]);
    }
    int& m = ch.noptions[c];
    for (int q = 0; q < n; ++q) {
      if (gain[q] == INT32_MIN || best - gain[q] >= cutAt) continue;
      int k = m++;
      // Kept in order of cost.
      while (k > 0 && ch.options[c][k - 1][1] > best - gain[q]) {
        ch.options[c][k][0] = ch.options[c][k - 1][0];
        ch.options[c][k][1] = ch.options[c][k - 1][1];
        --k;
      }
      ch.options[c][k][0] = q;
      ch.options[c][k][1] = best - gain[q];
    }
    if (m == 0) return cutAt;
    ch.colours[ch.ncolours++] = c;
  }
  // The colours with the fewest places first, so that the rest start from their waits.
  std::stable_sort(ch.colours, ch.colours + ch.ncolours,
                   [&](int a, int b) { return ch.noptions[a] < ch.noptions[b]; });
  ch.best = cutAt;
  ch.g.n = n;
  ch.Place(0, 0, 0, INT32_MAX);
  int weighed = std::min(ch.best, ch.floor);
  // Cut short on a tangle, the greedy count may well know more.
  if (ch.steps.left < 0 && !(interrupt && interrupt->Raised())) weighed = std::max(weighed, std::min(cutAt, Packed(s, w, cutAt)));
  return weighed;
}

}  // namespace

// For a cut, whether some choice falls below it is all that matters: the search stops at the
// first, and what it answers then is only a bound.
int Waits(const Shape& s, const uint64_t* w, int cutAt, const Interrupt* interrupt) {
  return Weigh(s, w, cutAt, true, interrupt);
}

int WaitsExactly(const Shape& s, const uint64_t* w, const Interrupt* interrupt) {
  // A colour with no post of its count has no place at any cost: the board has no solution, and
  // any bound will do.
  for (int cut = 4;; cut *= 2) {
    int r = Weigh(s, w, cut, false, interrupt);
    if (r < cut || cut > 2 * s.hoops) return r;
  }
}

}  // namespace rp::rules::packed
