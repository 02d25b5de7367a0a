/*
 * Turns a board into the fixed shape and words the solver works on, and turns down boards that
 * don't fit or can't be divided into full posts. ValidBoard has to pass first, since the other
 * functions index arrays by colour and capacity unchecked. MakeShape fixes the internal post order
 * and PackPosts writes words in it, so both need boards with the same capacities.
 */
#include "game/rules/packed_board.h"

namespace rp::rules::packed {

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
  // Stable, so posts of equal capacity keep the board's order.
  std::stable_sort(s.record.begin(), s.record.end(), [&](int x, int y) { return b.capacity[size_t(x)] < b.capacity[size_t(y)]; });
  int bits = 0;
  for (int i = 0; i < s.n; ++i) {
    s.cap.push_back(b.capacity[size_t(s.record[size_t(i)])]);
    // Capacities 4, 4, 5 give group starts 0, 0, 2.
    s.groupStart.push_back(i > 0 && s.cap[size_t(i)] == s.cap[size_t(i - 1)] ? s.groupStart.back() : i);
    bits += 4 * s.cap.back();
  }
  // Ten posts of 4 take 160 bits, hence three words; a board without posts still gets one.
  s.keyWords = std::max(1, (bits + 63) / 64);
  s.count = CountColours(b);
  s.hoops = b.HoopCount();
  // A colour of k splits when posts smaller than k, each used once, add up to k.
  s.singlePostColours = true;
  for (int need : s.count) {
    if (!need) continue;
    std::vector<char> sums(size_t(need) + 1, 0);
    sums[0] = 1;
    // Counting k down uses each post once: sums[k - c] doesn't include this post yet.
    for (int c : s.cap)
      if (c < need)
        for (int k = need; k >= c; --k) sums[size_t(k)] |= sums[size_t(k - c)];
    if (sums[size_t(need)]) s.singlePostColours = false;
  }
  return s;
}

void PackPosts(const Shape& s, const Board& b, uint64_t* w) {
  for (int i = 0; i < s.n; ++i) {
    const auto& p = b.posts[size_t(s.record[size_t(i)])];
    uint64_t x = 0;
    // A post {2, 0} packs to 0x13.
    for (size_t k = 0; k < p.size(); ++k) x |= uint64_t(p[k] + 1) << (4 * k);
    w[i] = x;
  }
}

namespace {

// Whether each colour's hoops can fill whole posts: a colour of seven needs posts of, say, 4 and
// 3, each post serving one colour. Without that no sequence of moves solves the board.
bool Fill(std::array<int, kMaxCapacity + 1>& avail, std::vector<int>& need, size_t colour, int left, int largest) {
  if (left == 0) {
    if (colour + 1 == need.size()) return true;
    return Fill(avail, need, colour + 1, need[colour + 1], kMaxCapacity);
  }
  // Parts of one colour never grow, so 4 + 3 is tried but not 3 + 4.
  for (int k = std::min(left, largest); k >= 1; --k) {
    if (!avail[size_t(k)]) continue;
    --avail[size_t(k)];
    bool ok = Fill(avail, need, colour, left - k, k);
    ++avail[size_t(k)];
    if (ok) return true;
  }
  return false;
}

}  // namespace

bool Partitionable(const Board& b) {
  std::array<int, kMaxCapacity + 1> avail{};
  for (int c : b.capacity) ++avail[size_t(c)];
  std::vector<int> need;
  for (int n : CountColours(b))
    if (n) need.push_back(n);
  // Fill starts from need[0], so there must be a colour.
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

}  // namespace rp::rules::packed
