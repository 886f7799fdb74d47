// The local time of day from the C library (so that a test can shift it with faketime).
#pragma once

#include <ctime>

#include "console/host/host_only.h"
#include "console/local_time_of_day.h"

namespace console {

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
