// The generator's step, draws and reseed.
#include "endscreen/random_generator.h"

#include <bit>

namespace endscreen {

uint32_t ReseedFold(double reading) {
  const auto upper = static_cast<uint32_t>(std::bit_cast<uint64_t>(reading) >> 32);
  return (upper >> 16) ^ (upper & 0xFFFF);
}

void RandomGenerator::Reseed(uint32_t fold) { state_ = (fold << 8) | (state_ & 0xFF); }

void RandomGenerator::Step() {
  // Unsigned 32-bit arithmetic wraps mod 2^32, a multiple of the 2^24 modulus, so the mask is enough.
  state_ = (state_ * kMultiplier + kIncrement) & kStateMask;
}

float RandomGenerator::NextFraction() {
  Step();
  return static_cast<float>(state_) / static_cast<float>(uint32_t{1} << kStateBits);
}

int RandomGenerator::NextDraw(int range) {
  Step();
  return static_cast<int>((uint64_t{state_} * static_cast<uint64_t>(range)) >> kStateBits) + 1;
}

}  // namespace endscreen
