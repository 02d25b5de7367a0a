#pragma once
// The solver's packed positions: a post is one machine word, four bits a slot, and a board's
// fixed shape (posts grouped by capacity, each colour's count) is kept beside its words. Shared by
// the lower bound, the position table and the search, which all work on these words directly.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/rules/board.h"

namespace rp::rules::packed {

// A table bound that marks a position from which no solution exists.
constexpr int kDead = 255;
// Colours live in four bits: 0 is an empty slot, colour c is c + 1.
constexpr int kColours = 15;

// A post is one word, four bits a slot, bottom slot in the low bits; stacks have no gaps.
inline int Height(uint64_t w) { return w ? (64 - std::countl_zero(w) + 3) / 4 : 0; }
inline uint64_t LowSlots(int n) { return n >= 16 ? ~0ull : (1ull << (4 * n)) - 1; }
inline uint64_t EverySlot(uint64_t nibble) { return nibble * 0x1111111111111111ull; }
// A post's bottom slot always matches itself, so at most 15 slots differ and the sum of the
// flags fits the top four bits of the product.
inline int NonzeroSlots(uint64_t x) {
  x |= x >> 1;
  x |= x >> 2;
  return int(((x & 0x1111111111111111ull) * 0x1111111111111111ull) >> 60);
}
// The slots of a post of height h whose colour differs from its bottom hoop's, and the run of
// the bottom colour below the first of them (the whole post when none differs).
inline uint64_t Breaks(uint64_t w, int h) { return (w ^ EverySlot(w & 15)) & LowSlots(h); }
inline int BottomRun(uint64_t breaks, int h) { return breaks ? std::countr_zero(breaks) / 4 : h; }
inline bool OneColour(uint64_t w) { return Breaks(w, Height(w)) == 0; }

// On the one post that takes its whole colour, keeping the bottom run saves its hoops a move, and
// each hoop of that colour above a break leaves and comes back: the moves kept, net.
inline int WholePostGain(uint64_t breaks, int h, int run) {
  return run - (h - NonzeroSlots(breaks) - run);
}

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
  // No colour can be split over several smaller posts: each ends on one post of its count.
  bool singlePostColours = false;

  bool SameAs(const Board& b, const std::array<int, 16>& counts) const { return recordCap == b.capacity && count == counts; }
};

std::array<int, 16> CountColours(const Board& b);
Shape MakeShape(const Board& b);
// The board's posts as words, in the shape's internal order.
void PackPosts(const Shape& s, const Board& b, uint64_t* w);

inline bool Solved(const Shape& s, const uint64_t* w) {
  for (int i = 0; i < s.n; ++i)
    if (w[i] && (Height(w[i]) != s.cap[size_t(i)] || !OneColour(w[i]))) return false;
  return true;
}

// Posts of one capacity are interchangeable, so a position's key holds each group's posts sorted.
inline void MakeKey(const Shape& s, const uint64_t* w, uint64_t* key) {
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

inline uint64_t HashKey(const uint64_t* key, int words) {
  uint64_t h = 0x243F6A8885A308D3ull;
  for (int i = 0; i < words; ++i) {
    h = (h ^ key[i]) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 31;
  }
  return h;
}

inline void Lift(uint64_t* w, int from, int to) {
  int ha = Height(w[from]);
  uint64_t top = (w[from] >> (4 * (ha - 1))) & 15;
  w[from] &= ~(15ull << (4 * (ha - 1)));
  w[to] |= top << (4 * Height(w[to]));
}

// Whether the board fits the packed form (posts, capacities, colours within its limits).
bool ValidBoard(const Board& b);
// Whether each colour's hoops can fill whole posts: a colour of seven needs posts of, say, 4 and
// 3, each post serving one colour. Without that no sequence of moves solves the board.
bool Partitionable(const Board& b);

// A search's time limit and stop flag, which a long weighing checks as it goes: once either has
// passed it stops short with what it has, which is still a lower bound.
struct Interrupt {
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  const std::atomic<bool>* stop = nullptr;
  // The clock read; the steady clock when none is given.
  std::chrono::steady_clock::time_point (*now)() = nullptr;
  bool Raised() const {
    return (now ? now() : std::chrono::steady_clock::now()) > deadline || (stop && stop->load(std::memory_order_relaxed));
  }
};

// The lower bound on a packed position (see LowerBound in solver.h), and its parts: the hoops
// that must move at least once, the moves posts waiting on one another add (weighed only as far
// as `cutAt`, or in full with `cutAt` 0), and the hoops of one colour counted as staying put.
int BaseBound(const Shape& s, const uint64_t* w);
int Blocked(const Shape& s, const uint64_t* w, int cutAt, const Interrupt* interrupt = nullptr);
int Bound(const Shape& s, const uint64_t* w);
int Kept(const Shape& s, const uint64_t* w, int c);
// The most hoops of a colour that can stay put on posts smaller than its count: a small knapsack.
int KeptOnSmallPosts(const Shape& s, const uint64_t* w, int colour);
// Where every colour fills a single post and the board has at most 16 posts, the waits are weighed
// exactly: the least, over every choice of where each colour ends, of the hoops that choice fails
// to keep beyond the base bound and of the lightest set of waits whose breaking leaves no cycle.
// Waits answers `cutAt` when that least is no lower, and otherwise some bound below it (the
// search only needs to know it falls short); WaitsExactly has no cut. A weighing that runs past
// its steps or is interrupted answers less, never more. Packed, a quicker and weaker count by
// greedy packing of cycles, stands on every other board.
bool WaitsWeighedExactly(const Shape& s);
int Packed(const Shape& s, const uint64_t* w, int cutAt);
int Waits(const Shape& s, const uint64_t* w, int cutAt, const Interrupt* interrupt = nullptr);
int WaitsExactly(const Shape& s, const uint64_t* w, const Interrupt* interrupt = nullptr);

}  // namespace rp::rules::packed
