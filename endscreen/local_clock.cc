// Local time of day; the broken-down time is worked out only when the second changes.
#include "endscreen/local_clock.h"

#include <algorithm>

namespace endscreen {

timespec LocalClock::Read() {
  timespec now{};
  // The precise clock, not the coarse one: the sleeps are worked out from it, and a coarse clock that
  // lags behind them by up to a tick would wake the loop before its hundredth has begun.
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec != cached_second_) {
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    cached_second_ = now.tv_sec;
    second_ = {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), 0};
  }
  return now;
}

TimeOfDay LocalClock::Now() {
  const timespec now = Read();
  TimeOfDay time = second_;
  time.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return time;
}

std::chrono::nanoseconds LocalClock::SinceMidnight() {
  const timespec now = Read();
  return std::chrono::hours(second_.hours) + std::chrono::minutes(second_.minutes) +
         std::chrono::seconds(second_.seconds) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace endscreen
