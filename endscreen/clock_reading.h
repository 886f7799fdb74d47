// The end screen's clock reading: seconds since local midnight, from an injected clock.
#pragma once

namespace endscreen {

struct TimeOfDay {
  int hours = 0;       // 0-23
  int minutes = 0;     // 0-59
  int seconds = 0;     // 0-59
  int hundredths = 0;  // 0-99
};

inline constexpr int kHundredthsPerDay = 24 * 60 * 60 * 100;

// Where the local time of day comes from; the program's loop takes one, tests bring their own.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeOfDay Now() = 0;
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;
  Clock(Clock&&) = delete;
  Clock& operator=(Clock&&) = delete;

 protected:
  Clock() = default;
};

// ((h * 60 + m) * 60 + s) * 100 + c, 0 to 8639999.
int HundredthsSinceMidnight(const TimeOfDay& time);

// The single-precision value nearest to n / 100 for the n hundredths since midnight
// (12:00:00.05 reads 43200.05078125).
float ClockReading(int hundredths);

}  // namespace endscreen
