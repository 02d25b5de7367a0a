/*
 * Expands a 64-bit seed into four 32-bit words of state, which each draw scrambles in place. Value
 * and Range take their bits from NextU32, though an empty range draws nothing.
 */
#include "engine/core/random.h"

namespace rp {
namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
  // Each call advances seed and the mixing is one-to-one, so a and b differ and the state is never
  // all zero, which would yield zeros forever.
  uint64_t a = SplitMix(seed), b = SplitMix(seed);
  s_[0] = static_cast<uint32_t>(a);
  s_[1] = static_cast<uint32_t>(a >> 32);
  s_[2] = static_cast<uint32_t>(b);
  s_[3] = static_cast<uint32_t>(b >> 32);
}

uint32_t Random::NextU32() {
  uint32_t result = Rotl(s_[1] * 5, 7) * 9;
  uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 11);
  return result;
}

float Random::Value() {
  // 24 random bits over 2^24 - 1 reaches both 0 and 1 exactly.
  return static_cast<float>(NextU32() >> 8) / static_cast<float>((1u << 24) - 1);
}

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
  // Rejection keeps every value equally likely.
  uint32_t limit = UINT32_MAX - UINT32_MAX % span;
  // For span 10 the limit is 4294967290, a multiple of 10, and the six values from there up are
  // redrawn.
  uint32_t r;
  do r = NextU32();
  while (r >= limit);
  return min + static_cast<int>(r % span);
}

}  // namespace rp
