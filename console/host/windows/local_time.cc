// Local time of day: GetLocalTime, milliseconds as nanoseconds.
#include "console/host/local_time.h"

#include <windows.h>

namespace console {

// GetLocalTime: whole milliseconds, stepping with the system's timer tick.
LocalTimeOfDay LocalTimeNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  constexpr long kNanosecondsPerMillisecond = 1'000'000;
  return {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds * kNanosecondsPerMillisecond};
}

}  // namespace console
