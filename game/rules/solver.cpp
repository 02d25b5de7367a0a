#include "game/rules/solver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <string>
#include <unordered_set>

#include "game/rules/packed_board.h"
#include "game/rules/position_table.h"
#include "game/rules/replay.h"

namespace rp::rules {

using namespace packed;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFound = -1;
constexpr int kInf = 1 << 20;
// What a piece of the search answers when its pause came before the search's end.
constexpr int kPaused = -2;
// What entering a position answers when its children are to be searched.
constexpr int kChildren = -3;

struct Child {
  uint8_t from, to;
  uint16_t bound;
};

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
  // The proof's deadline, and the whole search's: the quick search runs in what lies between.
  Clock::time_point deadline, end;
  Clock::time_point (*clock)() = nullptr;
  // The whole search's memory, and whether a quick search or a walk gave up for want of it.
  size_t budget = 0;
  bool outOfMemory = false;
  std::vector<std::vector<Child>> children;
  // A child to search: its index among the children, and the most the table or its own bound
  // says it needs.
  struct Ranked {
    size_t child;
    int bound;
  };
  std::vector<std::vector<Ranked>> ranked;
  std::vector<Child> buffer;
  std::vector<Move> path;  // internal indices, last move first
  // The positions of the last proven shortest solution, each post's word in internal order, and
  // its moves: a position on it is answered with the rest of it.
  std::vector<std::vector<uint64_t>> line;
  std::vector<Move> lineMoves;
  // A shortest solution given from outside (Seed), in the same form; kept apart from `line`, which
  // each proof replaces.
  std::vector<std::vector<uint64_t>> seedLine;
  std::vector<Move> seedMoves;
  const std::atomic<bool>* stop = nullptr;
  // Along the current line, the move (counted from 1) that last took from or put on each post,
  // and that brought the hoop in each slot; 0 for none.
  int touched[kMaxPosts] = {};
  int arrived[kMaxPosts][kMaxCapacity] = {};

  // False when the budget cannot hold even a small table.
  bool Prepare(const Board& b, size_t bytes) {
    auto counts = CountColours(b);
    budget = bytes;
    if (!haveShape || !shape.SameAs(b, counts)) {
      shape = MakeShape(b);
      // The table takes up to three quarters while it doubles, two thirds of that once grown, so
      // the quick search and the walk always have a quarter and more beside it.
      table.Reset(shape.keyWords, bytes / 4 * 3);
      line.clear();
      lineMoves.clear();
      seedLine.clear();
      seedMoves.clear();
      stamp = 0;
      haveShape = true;
    }
    PackPosts(shape, b, w);
    return !table.Empty();
  }

  Clock::time_point Now() const { return clock ? clock() : Clock::now(); }

  // The search's own lists, one per depth: small beside the table, but held all the same.
  size_t StackBytes() const {
    size_t n = buffer.capacity() * sizeof(Child) + path.capacity() * sizeof(Move);
    for (const auto& c : children) n += c.capacity() * sizeof(Child);
    for (const auto& r : ranked) n += r.capacity() * sizeof(Ranked);
    return n;
  }

  // What the quick search and the walk may hold beside the table and the lists.
  size_t Room() const {
    size_t held = table.Bytes() + StackBytes();
    return budget > held ? budget - held : 0;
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

  // One position of a pass's depth-first walk: what the recursion kept on its stack, kept here so
  // that a pass can stop between any two positions and go on later exactly where it stopped.
  struct Frame {
    enum State : uint8_t { kEnter, kNext, kBack };
    State state = kEnter;
    int depth = 0, bound = 0, lastFrom = -1, lastTo = -1, parentBound = 0;
    int lb = 0, result = kInf, commuted = kInf;
    bool undoSkipped = false;
    uint64_t hash = 0;
    // The next child in `ranked` order, and the one being searched with what its move changed.
    size_t next = 0;
    Child child{};
    int slot = 0, savedFrom = 0, savedTo = 0, savedSlot = 0;
  };
  // Frame d is the position at depth d of the walk, frames[0..top] the line being searched; each
  // depth's key beside it.
  std::vector<Frame> frames;
  std::vector<std::array<uint64_t, kMaxPosts>> frameKeys;
  int top = -1;
  // How much of the current piece is left: positions, and the clock's end.
  uint64_t pieceLeft = UINT64_MAX;
  Clock::time_point pieceEnd = Clock::time_point::max();
  bool pieceStarted = false;

  // Whether the piece ends before the next position; never before its first.
  bool PieceOver() {
    if (!pieceStarted) {
      pieceStarted = true;
    } else if (pieceLeft == 0 || (pieceEnd != Clock::time_point::max() && Clock::now() >= pieceEnd)) {
      return true;
    }
    if (pieceLeft != UINT64_MAX) --pieceLeft;
    return false;
  }

  void Push(int depth, int bound, int lastFrom, int lastTo, int parentBound) {
    if (frames.size() <= size_t(depth)) {
      frames.resize(size_t(depth) + 1);
      frameKeys.resize(size_t(depth) + 1);
    }
    Frame& f = frames[size_t(depth)];
    f = Frame{};
    f.depth = depth, f.bound = bound, f.lastFrom = lastFrom, f.lastTo = lastTo, f.parentBound = parentBound;
    top = depth;
  }

  // A pass from the root: the lowest value of depth plus the moves still needed that it could not
  // rule out, or kFound with `path` filled; kPaused when the piece ended first, to be run again.
  void BeginPass(int bound) { Push(0, bound, -1, -1, 0); }

  int RunPass() {
    int ret = 0;
    while (top >= 0) {
      Frame& f = frames[size_t(top)];
      if (f.state == Frame::kEnter) {
        if (PieceOver()) return kPaused;
        ret = Enter(f);
        if (ret != kChildren) {
          --top;
          continue;
        }
        f.next = 0;
        f.state = Frame::kNext;
      } else if (f.state == Frame::kBack) {
        // `ret` is what the child just answered.
        const Child c = f.child;
        touched[c.from] = f.savedFrom, touched[c.to] = f.savedTo, arrived[c.to][f.slot] = f.savedSlot;
        Lift(w, c.to, c.from);
        if (ret == kFound) {
          path.push_back({c.from, c.to});
          --top;
          continue;
        }
        if (aborted) {
          ret = kInf;
          --top;
          continue;
        }
        f.result = std::min(f.result, ret);
        ++f.next;
        f.state = Frame::kNext;
      }
      const int depth = top;
      if (f.next == ranked[size_t(depth)].size()) {
        ret = Leave(f);
        --top;
        continue;
      }
      const Child c = children[size_t(depth)][ranked[size_t(depth)][f.next].child];
      Lift(w, c.from, c.to);
      f.child = c;
      f.slot = Height(w[c.to]) - 1;
      f.savedFrom = touched[c.from], f.savedTo = touched[c.to], f.savedSlot = arrived[c.to][f.slot];
      touched[c.from] = touched[c.to] = arrived[c.to][f.slot] = depth + 1;
      f.state = Frame::kBack;
      const int lb = f.lb;
      // `f` may move as the frames grow.
      Push(depth + 1, c.bound, c.from, c.to, lb);
    }
    return ret;
  }

  // A position reached: its answer when it needs no children searched, else kChildren with its
  // children expanded and ranked.
  int Enter(Frame& f) {
    const int depth = f.depth, bound = f.bound;
    // A position can cost a long weighing of its waits, so the clock is read often, and from the
    // first position on.
    if ((++nodes & 15) == 1 && (Now() > deadline || Stopped())) aborted = true;
    if (maxNodes && nodes > maxNodes) aborted = true;
    if (aborted) return kInf;
    if (bound == 0 && Solved(shape, w)) return kFound;
    uint64_t* key = frameKeys[size_t(depth)].data();
    MakeKey(shape, w, key);
    uint64_t hash = HashKey(key, shape.keyWords);
    f.hash = hash;
    int lb = bound;
    Table::Entry* known = table.Find(key, hash);
    if (known) {
      if (known->bound == kDead) return kInf;
      lb = std::max(lb, int(known->bound));
      // Reached before in this pass at no greater depth: that visit covered this one.
      if (known->stamp == stamp && known->depth <= depth) return depth + lb;
    }
    // The waits between posts cost more to weigh, so only where they could cut.
    if (depth + lb <= threshold) {
      Interrupt interrupt{deadline, stop, clock};
      lb = std::max(lb, bound + Blocked(shape, w, threshold - depth - bound + 1, &interrupt));
      if (interrupt.Raised()) aborted = true;
      if (aborted) return kInf;
    }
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
    f.lb = lb;

    if (children.size() <= size_t(depth)) children.resize(size_t(depth) + 1);
    f.undoSkipped = false;
    f.commuted = kInf;
    Expand(depth, bound, f.lastFrom, f.lastTo, f.undoSkipped, f.commuted);
    f.result = kInf;
    // The children are searched in the order of what the last pass learned they need at least,
    // so a pass that finds a solution goes first where the last one found the most room. The
    // lists may move while deeper positions grow them, so they are walked by index.
    if (ranked.size() <= size_t(depth)) ranked.resize(size_t(depth) + 1);
    ranked[size_t(depth)].clear();
    for (size_t k = 0; k < children[size_t(depth)].size(); ++k) {
      Child c = children[size_t(depth)][k];
      // Cut on the child's own bound before touching the table: it only ever raises the bound.
      if (depth + 1 + c.bound > threshold) {
        cutoff = true;
        f.result = std::min(f.result, depth + 1 + int(c.bound));
        break;  // the rest are sorted after it
      }
      Lift(w, c.from, c.to);
      Ranked child{k, int(c.bound)};
      uint64_t childKey[kMaxPosts];
      MakeKey(shape, w, childKey);
      if (const Table::Entry* seen = table.Find(childKey, HashKey(childKey, shape.keyWords)))
        child.bound = std::max(child.bound, int(seen->bound));
      Lift(w, c.to, c.from);
      ranked[size_t(depth)].push_back(child);
    }
    std::stable_sort(ranked[size_t(depth)].begin(), ranked[size_t(depth)].end(),
                     [](const Ranked& a, const Ranked& b) { return a.bound < b.bound; });
    return kChildren;
  }

  // A position whose children were all searched: what it learned, kept, and its answer.
  int Leave(const Frame& f) {
    const int depth = f.depth;
    int result = f.result;
    // Going straight back leads to the parent, which needs at least its own bound.
    if (f.undoSkipped) result = std::min(result, depth + 1 + f.parentBound);
    if (f.commuted < kInf) result = std::min(result, depth + 1 + f.commuted);
    // Every move from here led nowhere: a dead end whatever the depth.
    int learned = result >= kInf ? kDead : std::min(result - depth, kDead - 1);
    if (Table::Entry* again = table.Find(frameKeys[size_t(depth)].data(), f.hash))
      again->bound = uint8_t(std::max(int(again->bound), learned));
    return result;
  }

  // A quick search for some short solution, keeping the best few positions at every depth: the
  // answer when the time runs out before the proof. It reads the clock as it expands a depth and
  // keeps within `room` bytes: the positions already seen are forgotten when they would not fit
  // (a position may then be expanded twice), a depth whose children would not fit expands only
  // its best positions, and the search gives up when not even one position's children fit.
  std::vector<Move> Beam(size_t width, size_t& bytes, size_t room) {
    struct Node {
      uint32_t parent;
      uint8_t from, to;
      uint16_t bound;
    };
    const int n = shape.n;
    std::vector<std::vector<Node>> levels(1, std::vector<Node>{{UINT32_MAX, 0, 0, uint16_t(BaseBound(shape, w))}});
    // Only the last depth's positions: the earlier ones are reached again through their parents.
    std::vector<uint64_t> states(w, w + n);
    std::unordered_set<uint64_t> seen;
    uint64_t key[kMaxPosts];
    MakeKey(shape, w, key);
    seen.insert(HashKey(key, shape.keyWords));
    std::vector<uint64_t> cur(size_t(n) + 0);
    bytes = 0;
    size_t kept = sizeof(Node);  // the nodes of every depth so far
    std::vector<Node> next;
    std::vector<uint64_t> nextStates;
    auto held = [&] {
      // A set entry costs its node and its share of the buckets, as the usual library lays them out.
      size_t b = kept + states.capacity() * sizeof(uint64_t) + next.capacity() * (sizeof(Node) + sizeof(uint32_t)) +
                 nextStates.capacity() * sizeof(uint64_t) + seen.size() * 32 + seen.bucket_count() * sizeof(void*);
      bytes = std::max(bytes, b);
      return b;
    };
    const int maxDepth = 4 * shape.hoops + 8;
    // A child costs its node, its place in the order, its posts, and its entry among those seen
    // with the buckets that entry may double.
    const size_t childBytes = sizeof(Node) + sizeof(uint32_t) + sizeof(uint64_t) * size_t(n) + 32 + 2 * sizeof(void*);
    const size_t perParent = size_t(n) * size_t(n - 1);
    for (int depth = 0; depth < maxDepth && !levels.back().empty(); ++depth) {
      next.clear();
      nextStates.clear();
      const auto& level = levels.back();
      if (held() + perParent * childBytes > room) seen = {};
      size_t before = held();
      size_t fit = before < room ? (room - before) / childBytes : 0;
      if (fit < perParent) {
        outOfMemory = true;
        return {};
      }
      // Reserved at once, so that the lists never double past the room.
      size_t most = std::min(fit, level.size() * perParent);
      next.reserve(most);
      nextStates.reserve(most * size_t(n));
      for (size_t i = 0; i < level.size(); ++i) {
        if (maxNodes && ++nodes > maxNodes) return {};
        if ((i & 7) == 0 && (Now() > end || Stopped())) return {};
        // The positions are in order of promise: those left over wait for a depth with room.
        if (next.size() + perParent > most) break;
        std::memcpy(cur.data(), &states[i * size_t(n)], sizeof(uint64_t) * size_t(n));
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
      held();
      // Keep the `width` best, ties to the earliest found, so the search is deterministic.
      std::vector<uint32_t> order(next.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
      std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return next[x].bound < next[y].bound; });
      if (order.size() > width) order.resize(width);
      std::vector<Node> keep;
      states.clear();
      for (uint32_t i : order) {
        keep.push_back(next[i]);
        states.insert(states.end(), nextStates.begin() + std::ptrdiff_t(i) * n, nextStates.begin() + std::ptrdiff_t(i + 1) * n);
      }
      kept += keep.size() * sizeof(Node);
      levels.push_back(std::move(keep));
    }
    return {};
  }

  // Whether any solved position is reachable at all, walking every reachable position; none when
  // there are more than `limit` of them. Deepening alone takes long to give up on a board whose
  // hoops can circle for ever without sorting. In pieces like the passes: RunWalk answers
  // kWalkPaused when the piece ended first, and goes on from there when called again.
  enum WalkAnswer { kWalkPaused, kWalkReached, kWalkNone, kWalkUnknown };
  struct Walk {
    size_t limit = 0, room = 0, bytes = 0, entry = 0;
    uint64_t pops = 0;
    std::unordered_set<std::string> seen;
    std::vector<uint64_t> stack, cur;
  } walk;

  void BeginWalk(size_t limit, size_t room) {
    const int n = shape.n;
    walk = Walk{};
    walk.limit = limit;
    walk.room = room;
    walk.bytes = sizeof(uint64_t) * size_t(shape.keyWords);
    // A set entry: its node, the string and the key's bytes beside it when they do not fit inside.
    walk.entry = 32 + sizeof(std::string) + (walk.bytes > 15 ? walk.bytes + 16 : 0);
    walk.stack.assign(w, w + n);
    walk.cur.resize(static_cast<size_t>(n));
    uint64_t key[kMaxPosts];
    MakeKey(shape, w, key);
    walk.seen.emplace(reinterpret_cast<const char*>(key), walk.bytes);
  }

  WalkAnswer RunWalk(size_t& held) {
    WalkAnswer answer = WalkStep(held);
    // Its set is let go of at once: the search goes on beside it.
    if (answer != kWalkPaused) walk = Walk{};
    return answer;
  }

  WalkAnswer WalkStep(size_t& held) {
    const int n = shape.n;
    Walk& k = walk;
    uint64_t key[kMaxPosts];
    while (!k.stack.empty()) {
      if (PieceOver()) return kWalkPaused;
      std::memcpy(k.cur.data(), &k.stack[k.stack.size() - size_t(n)], sizeof(uint64_t) * size_t(n));
      k.stack.resize(k.stack.size() - size_t(n));
      if (Solved(shape, k.cur.data())) return kWalkReached;
      for (int a = 0; a < n; ++a) {
        if (!k.cur[size_t(a)]) continue;
        for (int b = 0; b < n; ++b) {
          if (b == a || Height(k.cur[size_t(b)]) == shape.cap[size_t(b)]) continue;
          Lift(k.cur.data(), a, b);
          MakeKey(shape, k.cur.data(), key);
          if (k.seen.emplace(reinterpret_cast<const char*>(key), k.bytes).second)
            k.stack.insert(k.stack.end(), k.cur.begin(), k.cur.end());
          Lift(k.cur.data(), b, a);
        }
      }
      if (k.seen.size() > k.limit || (maxNodes && ++nodes > maxNodes)) return kWalkUnknown;
      // One position more adds at most a post's moves to the set: room for them is left each time.
      held = std::max(held, k.seen.size() * k.entry + k.seen.bucket_count() * sizeof(void*) +
                                k.stack.capacity() * sizeof(uint64_t));
      if (held + size_t(n) * size_t(n) * (k.entry + 2 * sizeof(void*) + k.bytes) > k.room) {
        outOfMemory = true;
        return kWalkUnknown;
      }
      if ((++k.pops & 15) == 0 && (Now() > deadline || Stopped())) return kWalkUnknown;
    }
    return kWalkNone;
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

  bool Stopped() const { return stop && stop->load(std::memory_order_relaxed); }

  Move ToRecord(Move m) const { return {shape.record[size_t(m.from)], shape.record[size_t(m.to)]}; }
};

// One search under way, between the pieces it is made in.
struct Solver::Run {
  enum class Phase { Done, Pass, InPass, Walk };
  Phase phase = Phase::Done;
  Board board;
  Solution out;
  int start = 0, threshold = 0;
  bool walked = false, wide = false;
  size_t beamBytes = 0, walkBytes = 0;
  // Some solution from the quick search, kept when shorter than the best so far.
  std::vector<Move> best;
};

Solver::Solver(SolveLimits limits) : limits_(limits), impl_(std::make_unique<Impl>()) {}
Solver::~Solver() = default;

namespace {
// The answer of a search, its moves in record order.
Solution Finished(Solver::Impl& s, Solution& out, Solution::Status status, const std::vector<Move>& internal, int bound,
                  size_t beamBytes, size_t walkBytes) {
  out.status = status;
  out.moves.clear();
  for (Move m : internal) out.moves.push_back(s.ToRecord(m));
  out.bound = bound;
  out.positions = s.nodes;
  out.peakBytes = std::max(s.table.PeakBytes(), s.table.Bytes() + std::max(beamBytes, walkBytes)) + s.StackBytes();
  return out;
}
}  // namespace

Solution Solver::Solve(const Board& board) {
  Begin(board);
  return *Continue();
}

void Solver::Begin(const Board& board) {
  if (!run_) run_ = std::make_unique<Run>();
  Run& r = *run_;
  r = Run{};
  Impl& s = *impl_;
  s.top = -1;
  auto done = [&](Solution::Status status, const std::vector<Move>& internal, int bound) {
    Finished(s, r.out, status, internal, bound, r.beamBytes, r.walkBytes);
    r.phase = Run::Phase::Done;
  };
  if (!ValidBoard(board) || !Partitionable(board)) {
    r.out.status = Solution::Status::Unsolvable;
    return;
  }
  if (board.IsSolved()) {
    r.out.status = Solution::Status::Proven;
    return;
  }
  r.board = board;
  s.clock = limits_.now;
  const Clock::time_point began = s.Now();
  auto after = [&](double seconds) { return began + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)); };
  s.end = after(limits_.seconds);
  // The proof leaves the last sixth or so of the time to the quick search, so that an unproven
  // answer comes with some solution and still within the deadline.
  s.deadline = limits_.quickSearch ? after(limits_.seconds * 0.85) : s.end;
  s.outOfMemory = false;
  bool fits = s.Prepare(board, limits_.memoryBytes);
  s.nodes = 0;
  s.maxNodes = limits_.maxPositions;
  s.aborted = false;
  s.stop = limits_.stop;
  std::memset(s.touched, 0, sizeof s.touched);
  std::memset(s.arrived, 0, sizeof s.arrived);
  r.start = BaseBound(s.shape, s.w);
  if (!fits) {
    r.out.limit = Solution::Limit::Memory;
    return done(Solution::Status::Unproven, {}, r.start);
  }
  // A suffix of a shortest solution is a shortest solution of the position it starts from.
  for (auto [line, moves] : {std::pair{&s.line, &s.lineMoves}, std::pair{&s.seedLine, &s.seedMoves}})
    for (size_t k = 0; k < line->size(); ++k)
      if (std::equal((*line)[k].begin(), (*line)[k].end(), s.w)) {
        std::vector<Move> rest(moves->begin() + std::ptrdiff_t(k), moves->end());
        return done(Solution::Status::Proven, rest, int(rest.size()));
      }
  uint64_t key[kMaxPosts];
  MakeKey(s.shape, s.w, key);
  // The first weighing can be the longest: the clock and the stop flag cut it short too (a hint
  // inside one frame of the browser build must not overrun), and the bound reported is then the
  // weaker one it found.
  Interrupt interrupt{s.deadline, s.stop, s.clock};
  r.threshold = r.start + Blocked(s.shape, s.w, 0, &interrupt);
  if (Table::Entry* e = s.table.Find(key, HashKey(key, s.shape.keyWords))) r.threshold = std::max(r.threshold, int(e->bound));
  r.phase = Run::Phase::Pass;
}

std::optional<Solution> Solver::Continue(const SolvePause& pause) {
  if (!run_) return std::nullopt;
  Run& r = *run_;
  Impl& s = *impl_;
  s.pieceLeft = pause.positions;
  s.pieceEnd = pause.until;
  s.pieceStarted = false;
  auto finish = [&](Solution::Status status, const std::vector<Move>& internal, int bound) {
    r.phase = Run::Phase::Done;
    return Finished(s, r.out, status, internal, bound, r.beamBytes, r.walkBytes);
  };
  auto quick = [&](size_t width) {
    s.Prepare(r.board, limits_.memoryBytes);
    size_t held = 0;
    std::vector<Move> found = s.Beam(width, held, s.Room());
    r.beamBytes = std::max(r.beamBytes, held);
    if (!found.empty() && (r.best.empty() || found.size() < r.best.size())) r.best = std::move(found);
    if (width >= 256) {
      r.wide = true;
      // Once the wide pass has run, the proof may take the whole of the time.
      s.deadline = s.end;
    }
  };
  for (;;) {
    switch (r.phase) {
      case Run::Phase::Done:
        return r.out;
      case Run::Phase::Pass:
        if (!r.best.empty() && r.threshold >= int(r.best.size()))
          return finish(Solution::Status::Proven, r.best, int(r.best.size()));
        s.threshold = r.threshold;
        s.cutoff = false;
        s.path.clear();
        s.NextStamp();
        s.BeginPass(r.start);
        r.phase = Run::Phase::InPass;
        break;
      case Run::Phase::InPass: {
        int found = s.RunPass();
        if (found == kPaused) return std::nullopt;
        if (found == kFound) {
          std::reverse(s.path.begin(), s.path.end());
          s.RememberPath();
          return finish(Solution::Status::Proven, s.path, int(s.path.size()));
        }
        if (s.aborted) {
          r.out.limit = s.Stopped()                          ? Solution::Limit::Stopped
                        : s.maxNodes && s.nodes > s.maxNodes ? Solution::Limit::Positions
                                                             : Solution::Limit::Time;
        }
        if (s.aborted && (s.Stopped() || !limits_.quickSearch)) return finish(Solution::Status::Unproven, {}, r.threshold);
        if (s.aborted) {
          // Cut short: a quick search for some solution in the time left before the deadline, and
          // in a fifth more positions when those are counted.
          if (s.maxNodes) s.maxNodes = s.nodes + std::max<uint64_t>(limits_.maxPositions / 5, 1000);
          // A narrow pass finds some solution quickly even in a slow build; a wide one a shorter one.
          quick(16);
          if (!r.wide) quick(256);
          return finish(Solution::Status::Unproven, r.best, r.threshold);
        }
        if (!s.cutoff) return finish(Solution::Status::Unsolvable, {}, r.threshold);
        r.threshold = std::max(r.threshold + 1, found);
        // Once the passes grow costly, a solution found by the quick search may already meet the
        // next threshold: the pass that would find a solution of that length is then not needed.
        // By default after about a second and a half of passes, against the few tenths the quick
        // search takes on the largest boards.
        if (limits_.quickSearch && !r.wide && s.nodes >= limits_.quickSearchAfter) quick(256);
        r.phase = Run::Phase::Pass;
        if (!r.walked && r.threshold >= r.start + 4) {
          r.walked = true;
          s.BeginWalk(50'000, s.Room());
          r.phase = Run::Phase::Walk;
        }
        break;
      }
      case Run::Phase::Walk: {
        auto answer = s.RunWalk(r.walkBytes);
        if (answer == Impl::kWalkPaused) return std::nullopt;
        if (answer == Impl::kWalkNone) return finish(Solution::Status::Unsolvable, {}, r.threshold);
        r.phase = Run::Phase::Pass;
        break;
      }
    }
  }
}

std::optional<Move> Solver::NextMove(const Board& board) {
  Solution s = Solve(board);
  if (s.status != Solution::Status::Proven || s.moves.empty()) return std::nullopt;
  return s.moves.front();
}

bool Solver::Seed(const Board& board, const std::vector<Move>& shortest) {
  std::string reason;
  if (shortest.empty() || !ValidBoard(board) || !ReplaysToSolved(board, shortest, reason)) return false;
  Impl& s = *impl_;
  if (!s.Prepare(board, limits_.memoryBytes)) return false;
  std::vector<int> internal(board.posts.size());
  for (int i = 0; i < s.shape.n; ++i) internal[size_t(s.shape.record[size_t(i)])] = i;
  s.path.clear();
  for (Move m : shortest) s.path.push_back({internal[size_t(m.from)], internal[size_t(m.to)]});
  // RememberPath writes the line each proof replaces; the seed keeps its own.
  auto proved = std::move(s.line);
  auto provedMoves = std::move(s.lineMoves);
  s.NextStamp();
  s.RememberPath();
  s.seedLine = std::move(s.line);
  s.seedMoves = std::move(s.lineMoves);
  s.line = std::move(proved);
  s.lineMoves = std::move(provedMoves);
  return true;
}

const char* LimitName(Solution::Limit limit) {
  switch (limit) {
    case Solution::Limit::None: return "";
    case Solution::Limit::Time: return "out of time";
    case Solution::Limit::Memory: return "out of memory budget";
    case Solution::Limit::Positions: return "out of positions";
    case Solution::Limit::Stopped: return "stopped";
  }
  return "";
}

Solution SolveBoard(const Board& board, const SolveLimits& limits) {
  Solver solver(limits);
  return solver.Solve(board);
}

int LowerBound(const Board& board) {
  if (!ValidBoard(board)) return 0;
  Shape s = MakeShape(board);
  uint64_t w[kMaxPosts] = {};
  PackPosts(s, board, w);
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
