// The local time of day from the C library (so that a test can shift it with faketime).
#pragma once

#include <ctime>

#include "console/host/host_only.h"

namespace console {

struct LocalTimeOfDay {
  int hours = 0;         // 0-23
  int minutes = 0;       // 0-59
  int seconds = 0;       // 0-59 (a leap second reads as 59)
  long nanoseconds = 0;  // 0-999999999
};

class LocalTime {
 public:
  // The precise clock, not the coarse one: sleeps are worked out from it, and a coarse clock that lags
  // behind them by up to a tick would wake a waiter before its moment has begun.
  LocalTimeOfDay Now();

 private:
  // The broken-down time is worked out only when the second changes.
  std::time_t cached_second_ = -1;
  LocalTimeOfDay second_{};
};

}  // namespace console
