// The host's local time of day as the end screen reads it: hundredths, and nanoseconds for the sleeps.
#include "endscreen/local_clock.h"

#include "console/host/local_time.h"

namespace endscreen {

TimeOfDay LocalClock::Now() {
  const console::LocalTimeOfDay now = console::LocalTimeNow();
  return {now.hours, now.minutes, now.seconds, static_cast<int>(now.nanoseconds / 10'000'000)};
}

std::chrono::nanoseconds LocalClock::SinceMidnight() {
  const console::LocalTimeOfDay now = console::LocalTimeNow();
  return std::chrono::hours(now.hours) + std::chrono::minutes(now.minutes) + std::chrono::seconds(now.seconds) +
         std::chrono::nanoseconds(now.nanoseconds);
}

}  // namespace endscreen
