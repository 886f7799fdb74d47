// The reseed's fold of a clock reading, and the fraction draw.
#include "endscreen/random_generator.h"

#include <bit>

namespace endscreen {

uint32_t ReseedFold(double reading) {
  const auto upper = static_cast<uint32_t>(std::bit_cast<uint64_t>(reading) >> 32);
  return (upper >> 16) ^ (upper & 0xFFFF);
}

float RandomGenerator::NextFraction() {
  Step();
  return static_cast<float>(state_) / static_cast<float>(uint32_t{1} << kStateBits);
}

}  // namespace endscreen
