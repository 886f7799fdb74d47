// Rounding the hundredths since midnight to the nearest single-precision number of seconds.
#include "endscreen/clock_reading.h"

#include <cfloat>
#include <limits>

namespace endscreen {

// n < 2^24 converts to float exactly, so one IEEE division by 100 rounds n / 100 once, to the nearest.
// Going through double instead would round twice; wider float evaluation would too.
static_assert(std::numeric_limits<float>::is_iec559 && FLT_EVAL_METHOD == 0);
static_assert(kHundredthsPerDay < (1 << std::numeric_limits<float>::digits));

int HundredthsSinceMidnight(const TimeOfDay& time) {
  return ((time.hours * 60 + time.minutes) * 60 + time.seconds) * 100 + time.hundredths;
}

float ClockReading(int hundredths) { return static_cast<float>(hundredths) / 100.0f; }

}  // namespace endscreen
