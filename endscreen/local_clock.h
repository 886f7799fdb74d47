// The end screen's clock on the host's local time of day.
#pragma once

#include <chrono>

#include "endscreen/clock_reading.h"

namespace endscreen {

class LocalClock : public Clock {
 public:
  TimeOfDay Now() override;
  // The same time of day to the nanosecond, for working out how long to sleep.
  std::chrono::nanoseconds SinceMidnight();
};

}  // namespace endscreen
