// The end screen's clock reading: seconds since local midnight, from an injected clock.
#pragma once

namespace endscreen {

struct TimeOfDay {
  int hours = 0;       // 0-23
  int minutes = 0;     // 0-59
  int seconds = 0;     // 0-59
  int hundredths = 0;  // 0-99
};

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

// The single-precision value nearest to n / 100 for the n hundredths since midnight
// (12:00:00.05 reads 43200.05078125).
float ClockReading(int hours, int minutes, int seconds, int hundredths);

// ClockReading of the clock's time of day now.
float SecondsSinceMidnight(Clock& clock);

}  // namespace endscreen
