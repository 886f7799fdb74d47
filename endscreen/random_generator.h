// RandomGenerator: the end screen's 24-bit linear congruential generator, reseeded from the clock.
#pragma once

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
  void Reseed(uint32_t fold);
  void Reseed(double reading) = delete;
  // One step; k / 2^24 for the new state k, which single precision holds exactly.
  float NextFraction();
  // One step; floor(NextFraction() * range + 1) for range >= 1, worked out in integers as
  // ((k * range) >> 24) + 1 because a single-precision product can round up to the next whole number.
  int NextDraw(int range);

  uint32_t state() const { return state_; }

 private:
  void Step();

  uint32_t state_ = kInitialState;
};

// The upper 32 bits of the reading's double form (sign, exponent, top 20 fraction bits),
// their upper 16 bits XOR their lower 16.
uint32_t ReseedFold(double reading);

}  // namespace endscreen
