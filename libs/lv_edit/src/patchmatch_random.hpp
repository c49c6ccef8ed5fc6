#pragma once
// The random numbers of the patch matcher: xorshift64* generators, each seeded by one SplitMix64 step
// from the level, a salt naming the use and a row, so that what a band draws never depends on which
// thread runs it or when.

#include <cstdint>

namespace lv_edit::patchmatch {

// Salts of the uses that are not a search pass; a search pass uses its pass number.
inline constexpr std::uint32_t kInitialSalt = 65535;
inline constexpr std::uint32_t kUpsampleSalt = 65534;

inline std::uint64_t seed_key(std::uint32_t level_index, std::uint32_t salt, std::uint32_t row) {
  return ((std::uint64_t{level_index} << 48) ^ (std::uint64_t{salt} << 32)) | row;
}

// One SplitMix64 step; the lowest bit is set because xorshift never leaves a zero state.
inline std::uint64_t seed_from_key(std::uint64_t key) {
  std::uint64_t z = key + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z = z ^ (z >> 31);
  return z | 1;
}

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  Random(std::uint32_t level_index, std::uint32_t salt, std::uint32_t row)
      : Random(seed_from_key(seed_key(level_index, salt, row))) {}

  // The high 32 bits of one xorshift64* step.
  std::uint32_t draw() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<std::uint32_t>((state_ * 0x2545F4914F6CDD1DULL) >> 32);
  }
  // A number in [0, n), n ≥ 1, by scaling rather than a remainder.
  std::uint32_t below(std::uint32_t n) {
    return static_cast<std::uint32_t>((std::uint64_t{draw()} * n) >> 32);
  }

 private:
  std::uint64_t state_;
};

}  // namespace lv_edit::patchmatch
