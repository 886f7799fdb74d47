// The local time of day from the system's clock.
#pragma once

#include "console/host/host_only.h"
#include "console/local_time_of_day.h"

namespace console {

// The precise clock, not the coarse one: sleeps are worked out from it, and a coarse clock that lags
// behind them by up to a tick would wake a waiter before its moment has begun.
LocalTimeOfDay LocalTimeNow();

}  // namespace console
