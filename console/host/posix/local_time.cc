// Local time of day: clock_gettime and localtime_r, the broken-down time once a second.
#include "console/host/local_time.h"

#include <algorithm>
#include <ctime>

namespace console {

namespace {

// The broken-down time is worked out only when the second changes.
std::time_t cached_second = -1;
LocalTimeOfDay cached_time{};

}  // namespace

LocalTimeOfDay LocalTimeNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec != cached_second) {
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    cached_second = now.tv_sec;
    cached_time = {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), 0};
  }
  LocalTimeOfDay time = cached_time;
  time.nanoseconds = now.tv_nsec;
  return time;
}

}  // namespace console
