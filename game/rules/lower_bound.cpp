#include "game/rules/packed_board.h"

namespace rp::rules::packed {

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
