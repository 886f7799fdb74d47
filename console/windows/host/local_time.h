// The local time of day from the system's clock.
#pragma once

#include "console/host/host_only.h"
#include "console/local_time_of_day.h"

namespace console {

class LocalTime {
 public:
  // GetLocalTime: whole milliseconds, stepping with the system's timer tick.
  LocalTimeOfDay Now();
};

}  // namespace console
