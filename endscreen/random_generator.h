// RandomGenerator: the end screen's 24-bit linear congruential generator, reseeded from the clock.
#pragma once

#include <bit>
#include <cstdint>

namespace endscreen {

class RandomGenerator {
 public:
  // 0x050000: 5 in bits 16-23, so the first reseed alone decides bits 8-23.
  static constexpr uint32_t kInitialState = 0x050000;
  static constexpr uint32_t kMultiplier = 16598013;  // 0xFD43FD
  static constexpr uint32_t kIncrement = 12820163;   // 0xC39EC3
  static constexpr int kStateBits = 24;
  static constexpr uint32_t kStateMask = (uint32_t{1} << kStateBits) - 1;

  RandomGenerator() = default;
  // Any state, for tests and benchmarks; bits above 23 are dropped.
  explicit RandomGenerator(uint32_t state) : state_(state & kStateMask) {}

  // Bits 8-23 become the fold of a reading (ReseedFold); bits 0-7 carry over. The fold, not the
  // reading: the loop that reseeds works it out once a pass for its own count too.
  void Reseed(uint32_t fold) { state_ = (fold << 8) | (state_ & 0xFF); }
  void Reseed(double reading) = delete;
  // One step; k / 2^24 for the new state k, which single precision holds exactly.
  float NextFraction();
  // One step; floor(NextFraction() * range + 1) for range >= 1, worked out in integers as
  // ((k * range) >> 24) + 1 because a single-precision product can round up to the next whole number.
  int NextDraw(int range) {
    Step();
    return static_cast<int>((uint64_t{state_} * static_cast<uint64_t>(range)) >> kStateBits) + 1;
  }

  uint32_t state() const { return state_; }

 private:
  // Inline, as the draws and the reseed are: a pass makes four of them.
  // Unsigned 32-bit arithmetic wraps mod 2^32, a multiple of the 2^24 modulus, so the mask is enough.
  void Step() { state_ = (state_ * kMultiplier + kIncrement) & kStateMask; }

  uint32_t state_ = kInitialState;
};

// The upper 32 bits of the reading's double form (sign, exponent, top 20 fraction bits),
// their upper 16 bits XOR their lower 16. Inline too: the loop works it out on every turn.
inline uint32_t ReseedFold(double reading) {
  const auto upper = static_cast<uint32_t>(std::bit_cast<uint64_t>(reading) >> 32);
  return (upper >> 16) ^ (upper & 0xFFFF);
}

}  // namespace endscreen
