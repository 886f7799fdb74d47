// Rounding the hundredths since midnight to the nearest single-precision number of seconds.
#include "endscreen/clock_reading.h"

#include <cfloat>
#include <limits>

namespace endscreen {

// n < 2^24 converts to float exactly, so one IEEE division by 100 rounds n / 100 once, to the nearest.
// Going through double instead would round twice; wider float evaluation would too.
static_assert(std::numeric_limits<float>::is_iec559 && FLT_EVAL_METHOD == 0);
static_assert(24 * 60 * 60 * 100 < (1 << std::numeric_limits<float>::digits));

float ClockReading(int hours, int minutes, int seconds, int hundredths) {
  const int n = ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths;
  return static_cast<float>(n) / 100.0f;
}

float SecondsSinceMidnight(Clock& clock) {
  const TimeOfDay now = clock.Now();
  return ClockReading(now.hours, now.minutes, now.seconds, now.hundredths);
}

}  // namespace endscreen
