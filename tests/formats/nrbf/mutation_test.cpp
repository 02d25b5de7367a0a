// A short, repeatable fuzz pass in the normal suite: damaged copies of real level files.
#include <gtest/gtest.h>

#include <random>

#include "formats/nrbf/level.h"
#include "formats/nrbf/reader.h"
#include "tests/support/fixtures.h"
#include "tests/support/level_compare.h"

namespace rp::nrbf {
namespace {

std::vector<uint8_t> Mutate(std::vector<uint8_t> b, std::mt19937& rng) {
  static const int32_t kEdges[] = {0, 1, -1, 2, 127, 128, 255, 65535, INT32_MAX, INT32_MIN, 0x40000000};
  int edits = 1 + int(rng() % 3);
  for (int e = 0; e < edits && !b.empty(); ++e) {
    size_t at = rng() % b.size();
    switch (rng() % 5) {
      case 0: b[at] ^= uint8_t(1u << (rng() % 8)); break;
      case 1: b[at] = uint8_t(rng()); break;
      case 2: b.erase(b.begin() + std::ptrdiff_t(at)); break;
      case 3: b.insert(b.begin() + std::ptrdiff_t(at), uint8_t(rng() % 20)); break;
      default: {
        int32_t v = kEdges[rng() % std::size(kEdges)];
        for (int k = 0; k < 4 && at + size_t(k) < b.size(); ++k) b[at + size_t(k)] = uint8_t(uint32_t(v) >> (8 * k));
      }
    }
  }
  return b;
}

std::vector<std::vector<uint8_t>> Seeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (const char* name : {"three-vials.bin", "mixed-capacities.bin"})
    seeds.push_back(testing::ReadBytes(testing::NrbfFixtureDir() / name));
  for (int n : {1, 50, 120}) seeds.push_back(testing::ReadBytes(testing::SourceDir() / "assets" / "levels" / ("data" + std::to_string(n) + ".bytes")));
  return seeds;
}

TEST(Mutation, DamagedLevelFilesGiveALevelOrAnError) {
  auto seeds = Seeds();
  std::mt19937 rng(2024);
  int read = 0, refused = 0;
  for (const auto& seed : seeds) {
    ASSERT_FALSE(seed.empty());
    for (int i = 0; i < 1500; ++i) {
      auto bytes = Mutate(seed, rng);
      (void)ReadGraph(bytes);
      auto level = ReadLevel(bytes);
      if (level.ok()) {
        // Whatever reads as a level writes and reads back as the same level.
        auto again = ReadLevel(WriteLevel(level.value()));
        ASSERT_TRUE(again.ok()) << again.error();
        ASSERT_EQ(again.value(), level.value());
        ++read;
      } else {
        ASSERT_FALSE(level.error().empty());
        ++refused;
      }
    }
  }
  // Both paths must really be exercised by the mutations.
  EXPECT_GT(read, 100);
  EXPECT_GT(refused, 1000);
}

// The same damaged files: the direct path must agree with the general reader on every one.
TEST(Mutation, DamagedLevelFilesGetTheGeneralReadersAnswer) {
  auto seeds = Seeds();
  std::mt19937 rng(2024);
  int direct = 0, general = 0;
  for (const auto& seed : seeds) {
    ASSERT_FALSE(seed.empty());
    for (int i = 0; i < 1500; ++i) {
      auto bytes = Mutate(seed, rng);
      bool took = false;
      ASSERT_TRUE(testing::SameAsGeneralReader(bytes, &took)) << "seed of " << seed.size() << " bytes, mutation " << i;
      ++(took ? direct : general);
    }
  }
  // Harmless edits (a coordinate, a colour) stay on the direct path; the rest leave it.
  EXPECT_GT(direct, 100);
  EXPECT_GT(general, 1000);
}

}  // namespace
}  // namespace rp::nrbf
