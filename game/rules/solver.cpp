#include "game/rules/solver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <string>
#include <unordered_set>

namespace rp::rules {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFound = -1;
constexpr int kInf = 1 << 20;
// A table bound that marks a position from which no solution exists.
constexpr int kDead = 255;
// Colours live in four bits: 0 is an empty slot, colour c is c + 1.
constexpr int kColours = 15;

// A post is one word, four bits a slot, bottom slot in the low bits; stacks have no gaps.
int Height(uint64_t w) { return w ? (64 - std::countl_zero(w) + 3) / 4 : 0; }
uint64_t LowSlots(int n) { return n >= 16 ? ~0ull : (1ull << (4 * n)) - 1; }
uint64_t EverySlot(uint64_t nibble) { return nibble * 0x1111111111111111ull; }
// A post's bottom slot always matches itself, so at most 15 slots differ and the sum of the
// flags fits the top four bits of the product.
int NonzeroSlots(uint64_t x) {
  x |= x >> 1;
  x |= x >> 2;
  return int(((x & 0x1111111111111111ull) * 0x1111111111111111ull) >> 60);
}
bool OneColour(uint64_t w) { return ((w ^ EverySlot(w & 15)) & LowSlots(Height(w))) == 0; }

// What stays fixed while a board is played: its posts, grouped by capacity, and each colour's count.
struct Shape {
  int n = 0;
  std::vector<int> cap;      // by internal index; equal capacities sit together
  std::vector<int> record;   // internal index -> the record's post index
  std::vector<int> groupStart;
  std::array<int, 16> count{};
  int hoops = 0;
  int keyWords = 0;
  std::vector<int> recordCap;

  bool SameAs(const Board& b, const std::array<int, 16>& counts) const { return recordCap == b.capacity && count == counts; }
};

std::array<int, 16> CountColours(const Board& b) {
  std::array<int, 16> count{};
  for (const auto& p : b.posts)
    for (int8_t c : p) ++count[size_t(c)];
  return count;
}

Shape MakeShape(const Board& b) {
  Shape s;
  s.n = b.PostCount();
  s.recordCap = b.capacity;
  s.record.resize(size_t(s.n));
  for (int i = 0; i < s.n; ++i) s.record[size_t(i)] = i;
  std::stable_sort(s.record.begin(), s.record.end(), [&](int x, int y) { return b.capacity[size_t(x)] < b.capacity[size_t(y)]; });
  int bits = 0;
  for (int i = 0; i < s.n; ++i) {
    s.cap.push_back(b.capacity[size_t(s.record[size_t(i)])]);
    s.groupStart.push_back(i > 0 && s.cap[size_t(i)] == s.cap[size_t(i - 1)] ? s.groupStart.back() : i);
    bits += 4 * s.cap.back();
  }
  s.keyWords = std::max(1, (bits + 63) / 64);
  s.count = CountColours(b);
  s.hoops = b.HoopCount();
  return s;
}

// The most hoops of a colour that can stay put on posts smaller than its count: a small knapsack.
int KeptOnSmallPosts(const Shape& s, const uint64_t* w, int colour) {
  int need = s.count[size_t(colour)];
  std::vector<int> best(size_t(need) + 1, 0);
  for (int i = 0; i < s.n; ++i) {
    uint64_t x = w[i];
    if (!x || int(x & 15) != colour + 1 || s.cap[size_t(i)] >= need) continue;
    int h = Height(x);
    uint64_t diff = (x ^ EverySlot(x & 15)) & LowSlots(h);
    int run = diff ? std::countr_zero(diff) / 4 : h;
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
    uint64_t diff = (x ^ EverySlot(x & 15)) & LowSlots(h);
    int run = diff ? std::countr_zero(diff) / 4 : h;
    int cap = s.cap[size_t(i)], need = s.count[size_t(c)];
    if (cap == need) {
      int above = h - NonzeroSlots(diff) - run;
      whole[size_t(c)] = std::max(whole[size_t(c)], run - above);
    } else if (cap < need) {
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

// The most cycles of waiting posts that share no hoop, each post in at most capOf of them.
// mult[a][b]: hoops on a's post, above its kept run, whose colour's place is b's post.
int PackCycles(int m, uint8_t (&mult)[16][16], int (&capOf)[16]) {
  int cycles = 0;
  for (int a = 0; a < m; ++a)
    for (int b = a + 1; b < m; ++b) {
      if (!mult[a][b] || !mult[b][a]) continue;
      int k = std::min(std::min(int(mult[a][b]), int(mult[b][a])), std::min(capOf[a], capOf[b]));
      if (k <= 0) continue;
      cycles += k;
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
      ++cycles;
      for (int v = last, to = a;; to = v, v = parent[v]) {
        if (--capOf[v] <= 0) alive &= ~(1u << v);
        if (--mult[v][to] == 0) adj[v] &= ~(1u << to);
        if (v == a) break;
      }
    }
  }
  return cycles;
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
int Blocked(const Shape& s, const uint64_t* w, int cutAt) {
  std::array<int, 16> best{}, alt{}, smallRun{}, smallCap{};
  std::array<uint64_t, 16> ties{};  // the posts where each colour keeps its best
  std::array<int, kMaxPosts> runOf{};
  for (int i = 0; i < s.n; ++i) {
    uint64_t x = w[i];
    if (!x) continue;
    int h = Height(x);
    int c = int(x & 15) - 1;
    uint64_t diff = (x ^ EverySlot(x & 15)) & LowSlots(h);
    int run = diff ? std::countr_zero(diff) / 4 : h;
    runOf[size_t(i)] = run;
    int cap = s.cap[size_t(i)], need = s.count[size_t(c)];
    if (cap == need) {
      int benefit = run - (h - NonzeroSlots(diff) - run);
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
      int choices = std::popcount(ties[size_t(c)]);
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
  // Colours that keep nothing anywhere, fill a single post and have no empty one to take: their
  // post must first be emptied of everything. Weighed only for a cut: each is tried on every
  // post it could take, one that no chosen colour keeps hoops on, or one that its colour then
  // gives up at the cost of its slack.
  int freeColour[16], nfree = 0;
  uint64_t emptyOf[kMaxCapacity + 1] = {}, postsOf[kMaxCapacity + 1] = {};
  int smallest = kMaxCapacity;
  for (int i = 0; i < s.n; ++i) {
    (w[i] ? postsOf : emptyOf)[s.cap[size_t(i)]] |= 1ull << i;
    smallest = std::min(smallest, s.cap[size_t(i)]);
  }
  if (cutAt > 0)
    for (int c = 0; c < kColours; ++c) {
      int need = s.count[size_t(c)];
      if (need && !ties[size_t(c)] && need <= smallest && !emptyOf[need] && postsOf[need]) freeColour[nfree++] = c;
    }
  int kept[32], capOf[32], colour[32];
  for (int k = 0; k < m; ++k) {
    colour[k] = colourOf[k];
    capOf[k] = slack[k];
  }
  // The cycles among the first `nodes` nodes, leaving out those in `dropped`.
  auto evaluate = [&](int nodes, uint32_t dropped) {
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
    return PackCycles(n, mult, caps);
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
      uint64_t diff = (x ^ EverySlot(x & 15)) & LowSlots(h);
      int run = diff ? std::countr_zero(diff) / 4 : h;
      return (h - NonzeroSlots(diff) - run) - run;
    }
    for (int k = 0; k < h; ++k) on += int((x >> (4 * k)) & 15) == c + 1;
    return on;
  };
  // Whether some choice costs less than `cutAt`.
  bool below = false;
  uint64_t chosen = 0;
  auto place = [&](auto& self, int f, uint64_t used, uint32_t dropped, int extra) -> void {
    if (below || extra >= cutAt) return;
    if (f == nfree) {
      below = extra + evaluate(m + nfree, dropped) < cutAt;
      return;
    }
    int c = freeColour[f], k = m + f;
    for (uint64_t open : {~chosen, chosen})
      for (uint64_t t = postsOf[s.count[size_t(c)]] & ~used & open; t && !below; t &= t - 1) {
        int i = std::countr_zero(t);
        int cost = extra + std::max(0, loss(c, i));
        uint32_t drop = dropped;
        for (int j = 0; j < m; ++j)
          if (post[j] == i) {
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
  for (int combo = 0; combo < combos && !below; ++combo) {
    choose(combo);
    chosen = 0;
    for (int k = 0; k < m; ++k) chosen |= 1ull << post[k];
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
    uint64_t diff = (x ^ EverySlot(x & 15)) & LowSlots(h);
    int run = diff ? std::countr_zero(diff) / 4 : h;
    int cap = s.cap[size_t(i)];
    if (cap == need) {
      whole = std::max(whole, run - (h - NonzeroSlots(diff) - run));
    } else if (cap < need) {
      smallRun += run;
      smallCap += cap;
    }
  }
  int small = smallCap <= need ? smallRun : KeptOnSmallPosts(s, w, c);
  return std::max(whole, small);
}

bool Solved(const Shape& s, const uint64_t* w) {
  for (int i = 0; i < s.n; ++i)
    if (w[i] && (Height(w[i]) != s.cap[size_t(i)] || !OneColour(w[i]))) return false;
  return true;
}

// Posts of one capacity are interchangeable, so a position's key holds each group's posts sorted.
void MakeKey(const Shape& s, const uint64_t* w, uint64_t* key) {
  uint64_t t[kMaxPosts];
  std::memcpy(t, w, sizeof(uint64_t) * size_t(s.n));
  for (int i = 0; i < s.n;) {
    int j = i + 1;
    while (j < s.n && s.groupStart[size_t(j)] == i) ++j;
    std::sort(t + i, t + j);
    i = j;
  }
  std::memset(key, 0, sizeof(uint64_t) * size_t(s.keyWords));
  int bit = 0;
  for (int i = 0; i < s.n; ++i) {
    int bits = 4 * s.cap[size_t(i)], word = bit / 64, off = bit % 64;
    key[word] |= t[i] << off;
    if (off + bits > 64) key[word + 1] |= t[i] >> (64 - off);
    bit += bits;
  }
}

uint64_t HashKey(const uint64_t* key, int words) {
  uint64_t h = 0x243F6A8885A308D3ull;
  for (int i = 0; i < words; ++i) {
    h = (h ^ key[i]) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 31;
  }
  return h;
}

// Whether each colour's hoops can fill whole posts: a colour of seven needs posts of, say, 4 and
// 3, each post serving one colour. Without that no sequence of moves solves the board.
bool Fill(std::array<int, kMaxCapacity + 1>& avail, std::vector<int>& need, size_t colour, int left, int largest) {
  if (left == 0) {
    if (colour + 1 == need.size()) return true;
    return Fill(avail, need, colour + 1, need[colour + 1], kMaxCapacity);
  }
  for (int k = std::min(left, largest); k >= 1; --k) {
    if (!avail[size_t(k)]) continue;
    --avail[size_t(k)];
    bool ok = Fill(avail, need, colour, left - k, k);
    ++avail[size_t(k)];
    if (ok) return true;
  }
  return false;
}

bool Partitionable(const Board& b) {
  std::array<int, kMaxCapacity + 1> avail{};
  for (int c : b.capacity) ++avail[size_t(c)];
  std::vector<int> need;
  for (int n : CountColours(b))
    if (n) need.push_back(n);
  if (need.empty()) return true;
  std::sort(need.rbegin(), need.rend());
  return Fill(avail, need, 0, need[0], kMaxCapacity);
}

bool ValidBoard(const Board& b) {
  if (b.PostCount() > kMaxPosts || b.capacity.size() != b.posts.size()) return false;
  for (int i = 0; i < b.PostCount(); ++i) {
    if (b.capacity[size_t(i)] < 1 || b.capacity[size_t(i)] > kMaxCapacity) return false;
    if (int(b.posts[size_t(i)].size()) > b.capacity[size_t(i)]) return false;
    for (int8_t c : b.posts[size_t(i)])
      if (c < 0 || c >= kColours) return false;
  }
  return true;
}

// Positions by their canonical key, with what the searches learned about each: the lowest depth
// at which the current pass reached it, and a lower bound on the moves it still needs.
class Table {
 public:
  struct Entry {
    uint16_t stamp;  // the pass that last reached the position; 0 marks a free slot
    uint8_t depth;
    uint8_t bound;
  };

  // Starts small and doubles as it fills, up to `bytes`, so a small board costs little.
  void Reset(int words, size_t bytes) {
    words_ = words;
    limit_ = bytes;
    used_ = 0;
    Allocate(size_t(1) << 12);
  }
  size_t Bytes() const { return keys_.size() * sizeof(uint64_t) + entries_.size() * sizeof(Entry); }
  void Forget() {
    std::fill(entries_.begin(), entries_.end(), Entry{0, 0, 0});
    used_ = 0;
  }

  Entry* Find(const uint64_t* key, uint64_t hash) {
    for (size_t k = 0; k < kProbe; ++k) {
      size_t i = (size_t(hash) + k) & mask_;
      if (entries_[i].stamp && std::memcmp(&keys_[i * size_t(words_)], key, sizeof(uint64_t) * size_t(words_)) == 0) return &entries_[i];
    }
    return nullptr;
  }

  // The position's entry, claiming a slot for it when it has none: a free one, else the one
  // that is worth least (from an earlier pass, and with the weakest bound).
  Entry* Claim(const uint64_t* key, uint64_t hash, uint16_t stamp) {
    if (Entry* e = Find(key, hash)) return e;
    size_t victim = size_t(hash) & mask_;
    int worth = INT32_MAX;
    for (size_t k = 0; k < kProbe; ++k) {
      size_t i = (size_t(hash) + k) & mask_;
      const Entry& e = entries_[i];
      int w = e.stamp == 0 ? -1 : (e.stamp == stamp ? 256 : 0) + e.bound;
      if (w < worth) {
        worth = w;
        victim = i;
      }
    }
    if (entries_[victim].stamp == 0) ++used_;
    std::memcpy(&keys_[victim * size_t(words_)], key, sizeof(uint64_t) * size_t(words_));
    entries_[victim] = Entry{stamp, 255, 0};
    if (used_ * 2 > entries_.size() && Bytes() * 2 <= limit_) {
      Grow();
      return Find(key, hash);
    }
    return &entries_[victim];
  }

 private:
  static constexpr size_t kProbe = 8;

  void Allocate(size_t slots) {
    keys_.assign(slots * size_t(words_), 0);
    entries_.assign(slots, Entry{0, 0, 0});
    mask_ = slots - 1;
  }

  void Grow() {
    std::vector<uint64_t> keys;
    std::vector<Entry> entries;
    keys.swap(keys_);
    entries.swap(entries_);
    Allocate(entries.size() * 2);
    used_ = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!entries[i].stamp) continue;
      const uint64_t* key = &keys[i * size_t(words_)];
      uint64_t hash = HashKey(key, words_);
      for (size_t k = 0; k < kProbe; ++k) {
        size_t j = (size_t(hash) + k) & mask_;
        if (entries_[j].stamp) continue;
        std::memcpy(&keys_[j * size_t(words_)], key, sizeof(uint64_t) * size_t(words_));
        entries_[j] = entries[i];
        ++used_;
        break;
      }
    }
  }

  int words_ = 1;
  size_t limit_ = 0, used_ = 0;
  size_t mask_ = 0;
  std::vector<uint64_t> keys_;
  std::vector<Entry> entries_;
};

struct Child {
  uint8_t from, to;
  uint16_t bound;
};

void Lift(uint64_t* w, int from, int to) {
  int ha = Height(w[from]);
  uint64_t top = (w[from] >> (4 * (ha - 1))) & 15;
  w[from] &= ~(15ull << (4 * (ha - 1)));
  w[to] |= top << (4 * Height(w[to]));
}

}  // namespace

struct Solver::Impl {
  Shape shape;
  bool haveShape = false;
  Table table;
  uint16_t stamp = 0;

  uint64_t w[kMaxPosts] = {};
  int threshold = 0;
  bool cutoff = false, aborted = false;
  uint64_t nodes = 0, maxNodes = 0;
  Clock::time_point deadline;
  std::vector<std::vector<Child>> children;
  std::vector<Child> buffer;
  std::vector<Move> path;  // internal indices, last move first
  // The positions of the last proven shortest solution, each post's word in internal order, and
  // its moves: a position on it is answered with the rest of it.
  std::vector<std::vector<uint64_t>> line;
  std::vector<Move> lineMoves;
  // Along the current line, the move (counted from 1) that last took from or put on each post,
  // and that brought the hoop in each slot; 0 for none.
  int touched[kMaxPosts] = {};
  int arrived[kMaxPosts][kMaxCapacity] = {};

  void Prepare(const Board& b, size_t bytes) {
    auto counts = CountColours(b);
    if (!haveShape || !shape.SameAs(b, counts)) {
      shape = MakeShape(b);
      table.Reset(shape.keyWords, bytes);
      line.clear();
      lineMoves.clear();
      stamp = 0;
      haveShape = true;
    }
    for (int i = 0; i < shape.n; ++i) {
      const auto& p = b.posts[size_t(shape.record[size_t(i)])];
      uint64_t x = 0;
      for (size_t k = 0; k < p.size(); ++k) x |= uint64_t(p[k] + 1) << (4 * k);
      w[i] = x;
    }
  }

  uint16_t NextStamp() {
    if (++stamp == UINT16_MAX) {
      table.Forget();
      stamp = 1;
    }
    return stamp;
  }

  // The legal moves worth trying, each with the bound of the position it leads to, best first.
  // Moves that lead to the same position up to equal posts are tried once, a lone colour's
  // stack is never spread onto an empty post of its own capacity, and a post that holds its
  // whole colour is never taken from.
  void Expand(int depth, int bound, int lastFrom, int lastTo, bool& undoSkipped, int& commuted) {
    auto& kids = children[size_t(depth)];
    kids.clear();
    const int n = shape.n;
    std::array<int, 16> kept;
    kept.fill(-1);
    // Children in three runs by bound (one less, the same, one more), so the best come first.
    Child* out[3];
    size_t counts[3] = {0, 0, 0};
    buffer.resize(3 * size_t(n) * size_t(n));
    for (int k = 0; k < 3; ++k) out[k] = &buffer[size_t(k) * size_t(n) * size_t(n)];
    for (int a = 0; a < n; ++a) {
      if (!w[a]) continue;
      bool twin = false;
      for (int t = shape.groupStart[size_t(a)]; t < a && !twin; ++t) twin = w[t] == w[a];
      if (twin) continue;
      bool lone = OneColour(w[a]);
      int ha = Height(w[a]);
      int colour = int((w[a] >> (4 * (ha - 1))) & 15) - 1;
      // A post that holds the whole of its colour is finished; taking from it only costs moves.
      if (lone && ha == shape.cap[size_t(a)] && ha == shape.count[size_t(colour)]) continue;
      if (kept[size_t(colour)] < 0) kept[size_t(colour)] = Kept(shape, w, colour);
      for (int b = 0; b < n; ++b) {
        if (b == a || Height(w[b]) == shape.cap[size_t(b)]) continue;
        bool same = false;
        for (int t = shape.groupStart[size_t(b)]; t < b && !same; ++t) same = t != a && w[t] == w[b];
        if (same) continue;
        if (a == lastTo && b == lastFrom) {
          undoSkipped = true;
          continue;
        }
        // A hoop that moves on to a post nothing has touched since it arrived could have gone
        // there at once (or, back where it came from, stayed): one move or two shorter.
        int came = arrived[a][ha - 1];
        bool moveOn = came > 0 && touched[b] <= came;
        if (lone && w[b] == 0 && shape.cap[size_t(a)] == shape.cap[size_t(b)]) continue;
        Lift(w, a, b);
        int child = bound + kept[size_t(colour)] - Kept(shape, w, colour);
        assert(child == BaseBound(shape, w) && "the base bound of a child is its parent's corrected for one colour");
        Lift(w, b, a);
        if (moveOn) {
          commuted = std::min(commuted, child);
          continue;
        }
        // Two moves on four different posts give the same position in either order: only the
        // order with the lower move first is searched, the other only counts for the bound.
        if (lastFrom >= 0 && a != lastFrom && a != lastTo && b != lastFrom && b != lastTo &&
            (a < lastFrom || (a == lastFrom && b < lastTo))) {
          commuted = std::min(commuted, child);
          continue;
        }
        int run = std::clamp(child - bound + 1, 0, 2);
        out[run][counts[run]++] = {uint8_t(a), uint8_t(b), uint16_t(child)};
      }
    }
    for (int k = 0; k < 3; ++k) kids.insert(kids.end(), out[k], out[k] + counts[k]);
  }

  // The lowest value of depth plus the moves still needed that this pass could not rule out, or
  // kFound with `path` filled.
  int Search(int depth, int bound, int lastFrom, int lastTo, int parentBound) {
    if ((++nodes & 4095) == 0 && Clock::now() > deadline) aborted = true;
    if (maxNodes && nodes > maxNodes) aborted = true;
    if (aborted) return kInf;
    if (bound == 0 && Solved(shape, w)) return kFound;
    uint64_t key[kMaxPosts];
    MakeKey(shape, w, key);
    uint64_t hash = HashKey(key, shape.keyWords);
    int lb = bound;
    Table::Entry* known = table.Find(key, hash);
    if (known) {
      if (known->bound == kDead) return kInf;
      lb = std::max(lb, int(known->bound));
      // Reached before in this pass at no greater depth: that visit covered this one.
      if (known->stamp == stamp && known->depth <= depth) return depth + lb;
    }
    // The waits between posts cost more to weigh, so only where they could cut.
    if (depth + lb <= threshold) lb = std::max(lb, bound + Blocked(shape, w, threshold - depth - bound + 1));
    if (depth + lb > threshold) {
      cutoff = true;
      // Kept, so the next pass need not weigh the waits again.
      Table::Entry* e = known ? known : table.Claim(key, hash, stamp);
      e->bound = uint8_t(std::max(int(e->bound), std::min(lb, kDead - 1)));
      return depth + lb;
    }
    Table::Entry* e = table.Claim(key, hash, stamp);
    e->stamp = stamp;
    e->depth = uint8_t(std::min(depth, 255));
    e->bound = uint8_t(std::max(int(e->bound), std::min(lb, kDead - 1)));

    if (children.size() <= size_t(depth)) children.resize(size_t(depth) + 1);
    bool undoSkipped = false;
    int commuted = kInf;
    Expand(depth, bound, lastFrom, lastTo, undoSkipped, commuted);
    int result = kInf;
    // The list may move while deeper calls grow `children`, so walk it by index.
    for (size_t k = 0; k < children[size_t(depth)].size(); ++k) {
      Child c = children[size_t(depth)][k];
      // Cut on the child's own bound before touching the table: it only ever raises the bound.
      if (depth + 1 + c.bound > threshold) {
        cutoff = true;
        result = std::min(result, depth + 1 + int(c.bound));
        break;  // the rest are sorted after it
      }
      Lift(w, c.from, c.to);
      int slot = Height(w[c.to]) - 1;
      int savedFrom = touched[c.from], savedTo = touched[c.to], savedSlot = arrived[c.to][slot];
      touched[c.from] = touched[c.to] = arrived[c.to][slot] = depth + 1;
      int r = Search(depth + 1, c.bound, c.from, c.to, lb);
      touched[c.from] = savedFrom, touched[c.to] = savedTo, arrived[c.to][slot] = savedSlot;
      Lift(w, c.to, c.from);
      if (r == kFound) {
        path.push_back({c.from, c.to});
        return kFound;
      }
      if (aborted) return kInf;
      result = std::min(result, r);
    }
    // Going straight back leads to the parent, which needs at least its own bound.
    if (undoSkipped) result = std::min(result, depth + 1 + parentBound);
    if (commuted < kInf) result = std::min(result, depth + 1 + commuted);
    // Every move from here led nowhere: a dead end whatever the depth.
    int learned = result >= kInf ? kDead : std::min(result - depth, kDead - 1);
    if (Table::Entry* again = table.Find(key, hash)) again->bound = uint8_t(std::max(int(again->bound), learned));
    return result;
  }

  // A quick search for some short solution, keeping the best few positions at every depth: the
  // answer when the time runs out before the proof.
  std::vector<Move> Beam(size_t width, size_t& bytes) {
    struct Node {
      uint32_t parent;
      uint8_t from, to;
      uint16_t bound;
    };
    const int n = shape.n;
    std::vector<std::vector<Node>> levels(1, std::vector<Node>{{UINT32_MAX, 0, 0, uint16_t(BaseBound(shape, w))}});
    std::vector<std::vector<uint64_t>> states(1, std::vector<uint64_t>(w, w + n));
    std::unordered_set<uint64_t> seen;
    uint64_t key[kMaxPosts];
    MakeKey(shape, w, key);
    seen.insert(HashKey(key, shape.keyWords));
    std::vector<uint64_t> cur(size_t(n) + 0);
    bytes = 0;
    const int maxDepth = 4 * shape.hoops + 8;
    for (int depth = 0; depth < maxDepth && !levels.back().empty(); ++depth) {
      if (Clock::now() > deadline) return {};
      std::vector<Node> next;
      std::vector<uint64_t> nextStates;
      const auto& level = levels.back();
      for (size_t i = 0; i < level.size(); ++i) {
        if (maxNodes && ++nodes > maxNodes) return {};
        std::memcpy(cur.data(), &states.back()[i * size_t(n)], sizeof(uint64_t) * size_t(n));
        for (int a = 0; a < n; ++a) {
          if (!cur[size_t(a)]) continue;
          for (int b = 0; b < n; ++b) {
            if (b == a || Height(cur[size_t(b)]) == shape.cap[size_t(b)]) continue;
            Lift(cur.data(), a, b);
            MakeKey(shape, cur.data(), key);
            if (seen.insert(HashKey(key, shape.keyWords)).second) {
              // The beam wants an order, not a proof: the base bound is enough and quick.
              int h = BaseBound(shape, cur.data());
              next.push_back({uint32_t(i), uint8_t(a), uint8_t(b), uint16_t(h)});
              nextStates.insert(nextStates.end(), cur.begin(), cur.end());
              if (h == 0 && Solved(shape, cur.data())) {
                std::vector<Move> moves = {{a, b}};
                for (int d = int(levels.size()) - 1; d > 0; --d) {
                  const Node& node = levels[size_t(d)][i];
                  moves.push_back({node.from, node.to});
                  i = node.parent;
                }
                std::reverse(moves.begin(), moves.end());
                return moves;
              }
            }
            Lift(cur.data(), b, a);
          }
        }
      }
      // Keep the `width` best, ties to the earliest found, so the search is deterministic.
      std::vector<uint32_t> order(next.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
      std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return next[x].bound < next[y].bound; });
      if (order.size() > width) order.resize(width);
      std::vector<Node> kept;
      std::vector<uint64_t> keptStates;
      for (uint32_t i : order) {
        kept.push_back(next[i]);
        keptStates.insert(keptStates.end(), nextStates.begin() + std::ptrdiff_t(i) * n, nextStates.begin() + std::ptrdiff_t(i + 1) * n);
      }
      bytes = std::max(bytes, next.size() * (sizeof(Node) + sizeof(uint64_t) * size_t(n)) + seen.size() * 24);
      levels.push_back(std::move(kept));
      states.push_back(std::move(keptStates));
      size_t held = 0;
      for (size_t d = 0; d < levels.size(); ++d) held += levels[d].size() * (sizeof(Node) + sizeof(uint64_t) * size_t(n));
      bytes = std::max(bytes, held + seen.size() * 24);
    }
    return {};
  }

  // Whether any solved position is reachable at all, walking every reachable position; none when
  // there are more than `limit` of them. Deepening alone takes long to give up on a board whose
  // hoops can circle for ever without sorting.
  std::optional<bool> Reachable(size_t limit) {
    const int n = shape.n;
    const size_t bytes = sizeof(uint64_t) * size_t(shape.keyWords);
    std::unordered_set<std::string> seen;
    std::vector<uint64_t> stack(w, w + n), cur(static_cast<size_t>(n));
    uint64_t key[kMaxPosts];
    MakeKey(shape, w, key);
    seen.emplace(reinterpret_cast<const char*>(key), bytes);
    while (!stack.empty()) {
      std::memcpy(cur.data(), &stack[stack.size() - size_t(n)], sizeof(uint64_t) * size_t(n));
      stack.resize(stack.size() - size_t(n));
      if (Solved(shape, cur.data())) return true;
      for (int a = 0; a < n; ++a) {
        if (!cur[size_t(a)]) continue;
        for (int b = 0; b < n; ++b) {
          if (b == a || Height(cur[size_t(b)]) == shape.cap[size_t(b)]) continue;
          Lift(cur.data(), a, b);
          MakeKey(shape, cur.data(), key);
          if (seen.emplace(reinterpret_cast<const char*>(key), bytes).second) stack.insert(stack.end(), cur.begin(), cur.end());
          Lift(cur.data(), b, a);
        }
      }
      if (seen.size() > limit || (maxNodes && ++nodes > maxNodes)) return std::nullopt;
    }
    return false;
  }

  // Every position along a proven shortest solution is that many moves from solved: kept, so
  // asking again from any of them (a hint after each move) starts at its answer.
  void RememberPath() {
    uint64_t saved[kMaxPosts];
    std::memcpy(saved, w, sizeof(uint64_t) * size_t(shape.n));
    uint64_t key[kMaxPosts];
    int left = int(path.size());
    line.clear();
    lineMoves = path;
    for (size_t k = 0;; ++k) {
      line.emplace_back(w, w + shape.n);
      MakeKey(shape, w, key);
      Table::Entry* e = table.Claim(key, HashKey(key, shape.keyWords), stamp);
      e->bound = uint8_t(std::max(int(e->bound), std::min(left, kDead - 1)));
      if (k == path.size()) break;
      Lift(w, path[k].from, path[k].to);
      --left;
    }
    std::memcpy(w, saved, sizeof(uint64_t) * size_t(shape.n));
  }

  Move ToRecord(Move m) const { return {shape.record[size_t(m.from)], shape.record[size_t(m.to)]}; }
};

Solver::Solver(SolveLimits limits) : limits_(limits), impl_(std::make_unique<Impl>()) {}
Solver::~Solver() = default;

Solution Solver::Solve(const Board& board) {
  Solution out;
  Impl& s = *impl_;
  if (!ValidBoard(board) || !Partitionable(board)) {
    out.status = Solution::Status::Unsolvable;
    return out;
  }
  if (board.IsSolved()) {
    out.status = Solution::Status::Proven;
    return out;
  }
  s.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits_.seconds));
  s.Prepare(board, limits_.memoryBytes);
  s.nodes = 0;
  s.maxNodes = limits_.maxPositions;
  s.aborted = false;
  std::memset(s.touched, 0, sizeof s.touched);
  std::memset(s.arrived, 0, sizeof s.arrived);
  int start = BaseBound(s.shape, s.w);
  size_t beamBytes = 0;
  std::vector<Move> best;
  auto finish = [&](Solution::Status status, const std::vector<Move>& internal, int bound) {
    out.status = status;
    out.moves.clear();
    for (Move m : internal) out.moves.push_back(s.ToRecord(m));
    out.bound = bound;
    out.positions = s.nodes;
    out.peakBytes = s.table.Bytes() + beamBytes;
    return out;
  };
  // A suffix of a shortest solution is a shortest solution of the position it starts from.
  for (size_t k = 0; k < s.line.size(); ++k)
    if (std::equal(s.line[k].begin(), s.line[k].end(), s.w)) {
      std::vector<Move> rest(s.lineMoves.begin() + std::ptrdiff_t(k), s.lineMoves.end());
      return finish(Solution::Status::Proven, rest, int(rest.size()));
    }
  uint64_t key[kMaxPosts];
  MakeKey(s.shape, s.w, key);
  int threshold = Bound(s.shape, s.w);
  bool walked = false;
  if (Table::Entry* e = s.table.Find(key, HashKey(key, s.shape.keyWords))) threshold = std::max(threshold, int(e->bound));
  for (;;) {
    if (!best.empty() && threshold >= int(best.size())) return finish(Solution::Status::Proven, best, int(best.size()));
    s.threshold = threshold;
    s.cutoff = false;
    s.path.clear();
    s.NextStamp();
    int r = s.Search(0, start, -1, -1, 0);
    if (r == kFound) {
      std::reverse(s.path.begin(), s.path.end());
      s.RememberPath();
      return finish(Solution::Status::Proven, s.path, int(s.path.size()));
    }
    if (s.aborted) {
      // Out of time: a quick search for some solution, in a fifth more of the budget.
      double extra = std::max(0.05, limits_.seconds * 0.2);
      s.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(extra));
      if (s.maxNodes) s.maxNodes = s.nodes + std::max<uint64_t>(limits_.maxPositions / 5, 1000);
      // A narrow pass finds some solution quickly even in a slow build; a wide one a shorter one.
      for (size_t width : {size_t(16), size_t(256)}) {
        s.Prepare(board, limits_.memoryBytes);
        size_t held = 0;
        std::vector<Move> found = s.Beam(width, held);
        beamBytes = std::max(beamBytes, held);
        if (!found.empty() && (best.empty() || found.size() < best.size())) best = std::move(found);
      }
      return finish(Solution::Status::Unproven, best, threshold);
    }
    if (!s.cutoff) return finish(Solution::Status::Unsolvable, {}, threshold);
    threshold = std::max(threshold + 1, r);
    if (!walked && threshold >= start + 4) {
      walked = true;
      if (s.Reachable(50'000) == false) return finish(Solution::Status::Unsolvable, {}, threshold);
    }
  }
}

std::optional<Move> Solver::NextMove(const Board& board) {
  Solution s = Solve(board);
  if (s.status != Solution::Status::Proven || s.moves.empty()) return std::nullopt;
  return s.moves.front();
}

Solution SolveBoard(const Board& board, const SolveLimits& limits) {
  Solver solver(limits);
  return solver.Solve(board);
}

int LowerBound(const Board& board) {
  if (!ValidBoard(board)) return 0;
  Shape s = MakeShape(board);
  uint64_t w[kMaxPosts] = {};
  for (int i = 0; i < s.n; ++i) {
    const auto& p = board.posts[size_t(s.record[size_t(i)])];
    for (size_t k = 0; k < p.size(); ++k) w[i] |= uint64_t(p[k] + 1) << (4 * k);
  }
  return Bound(s, w);
}

std::optional<std::vector<Move>> Solve(const nrbf::Level& level, const SolveLimits& limits) {
  Board board;
  std::string reason;
  if (!BoardFromLevel(level, board, reason)) return std::nullopt;
  Solution s = SolveBoard(board, limits);
  if (s.status != Solution::Status::Proven) return std::nullopt;
  return s.moves;
}

}  // namespace rp::rules
