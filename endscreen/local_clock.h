// The local time of day from the C library, so that a test can shift it (faketime).
#pragma once

#include <chrono>
#include <ctime>

#include "endscreen/clock_reading.h"

namespace endscreen {

class LocalClock : public Clock {
 public:
  TimeOfDay Now() override;
  // The same time of day to the nanosecond, for working out how long to sleep.
  std::chrono::nanoseconds SinceMidnight();

 private:
  // The clock now; the broken-down time of its second is in second_.
  timespec Read();

  std::time_t cached_second_ = -1;
  TimeOfDay second_{};
};

}  // namespace endscreen
