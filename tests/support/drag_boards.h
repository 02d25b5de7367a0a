#pragma once
// Boards for dragging from every post to every other post: the posts of a level of the pack, where
// it places them and as tall as it makes them, each half full of two colours, so that every post
// has a hoop to lift and room for one, and no move ever solves the board.
#include <filesystem>
#include <optional>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "formats/nrbf/level.h"
#include "tests/support/fixtures.h"

namespace rp::testing {

inline std::optional<rp::nrbf::Level> PackLevel(const std::filesystem::path& assets, int n) {
  auto bytes = ReadBytes(assets / "levels" / ("data" + std::to_string(n) + ".bytes"));
  auto level = rp::nrbf::ReadLevel(bytes);
  if (!level.ok()) return std::nullopt;
  return std::move(level.value());
}

inline rp::nrbf::Level HalfFull(rp::nrbf::Level level) {
  for (size_t i = 0; i < level.vialContents.size(); ++i) {
    auto& vial = level.vialContents[i];
    size_t hoops = std::max<size_t>(1, vial.size() / 2);
    for (size_t k = 0; k < vial.size(); ++k) {
      // Top slot first: the empty slots, then the hoops, two colours taking turns.
      size_t fromBottom = vial.size() - 1 - k;
      vial[k] = fromBottom < hoops ? int32_t((i + fromBottom) % 12) : -1;
    }
  }
  return level;
}

// Every ordered pair of `n` posts, in rounds of pairs that share no post: the first half of a
// round's moves goes one way (a to b), the second half back (b to a), so each round leaves the
// board as it found it and the moves of one half can be made without waiting for each other.
inline std::vector<std::vector<std::pair<int, int>>> PairRounds(int n) {
  int m = n % 2 ? n + 1 : n;  // an odd count gets a resting place
  std::vector<int> ring(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) ring[size_t(i)] = i;
  std::vector<std::vector<std::pair<int, int>>> rounds;
  for (int r = 0; r < m - 1; ++r) {
    std::vector<std::pair<int, int>> there, back;
    for (int k = 0; k < m / 2; ++k) {
      int a = ring[size_t(k)], b = ring[size_t(m - 1 - k)];
      if (a >= n || b >= n) continue;
      there.emplace_back(a, b);
      back.emplace_back(b, a);
    }
    there.insert(there.end(), back.begin(), back.end());
    rounds.push_back(there);
    // Keep the first in place and turn the rest of the ring by one.
    int last = ring.back();
    for (int i = m - 1; i > 1; --i) ring[size_t(i)] = ring[size_t(i - 1)];
    ring[1] = last;
  }
  return rounds;
}

}  // namespace rp::testing
