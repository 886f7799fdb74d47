// The local time of day as the host's clock gives it.
#pragma once

namespace console {

struct LocalTimeOfDay {
  int hours = 0;         // 0-23
  int minutes = 0;       // 0-59
  int seconds = 0;       // 0-59 (a leap second reads as 59)
  long nanoseconds = 0;  // 0-999999999
};

}  // namespace console
