#pragma once
// One seedable generator (xoshiro128**), identical on every platform so seeded runs repeat.
#include <cstdint>

namespace rp {

class Random {
 public:
  explicit Random(uint64_t seed = 0x5EED) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t NextU32();
  // Uniform in [0, 1], both ends included.
  float Value();
  // Uniform integer in [min, maxExclusive); min when the range is empty.
  int Range(int min, int maxExclusive);
  // Uniform float in [min, max].
  float Range(float min, float max) { return min + (max - min) * Value(); }

 private:
  uint32_t s_[4];
};

}  // namespace rp
