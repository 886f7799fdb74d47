// The generator's fraction draw.
#include "endscreen/random_generator.h"

namespace endscreen {

float RandomGenerator::NextFraction() {
  Step();
  return static_cast<float>(state_) / static_cast<float>(uint32_t{1} << kStateBits);
}

}  // namespace endscreen
