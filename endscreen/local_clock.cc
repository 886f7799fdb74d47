// Local time of day in hundredths; the broken-down time is worked out only when the second changes.
#include "endscreen/local_clock.h"

#include <algorithm>

namespace endscreen {

TimeOfDay LocalClock::Now() {
  timespec now{};
  // The coarse clock still steps within a hundredth and costs a fraction of the precise one,
  // which would otherwise be the largest cost of a pass.
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  if (now.tv_sec != cached_second_) {
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    cached_second_ = now.tv_sec;
    cached_ = {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), 0};
  }
  TimeOfDay time = cached_;
  time.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return time;
}

}  // namespace endscreen
