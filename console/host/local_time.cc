// Local time of day: clock_gettime and localtime_r, the broken-down time once a second.
#include "console/host/local_time.h"

#include <algorithm>

namespace console {

LocalTimeOfDay LocalTime::Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec != cached_second_) {
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    cached_second_ = now.tv_sec;
    second_ = {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), 0};
  }
  LocalTimeOfDay time = second_;
  time.nanoseconds = now.tv_nsec;
  return time;
}

}  // namespace console
