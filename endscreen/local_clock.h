// The local time of day from the C library, so that a test can shift it (faketime).
#pragma once

#include <ctime>

#include "endscreen/clock_reading.h"

namespace endscreen {

class LocalClock : public Clock {
 public:
  TimeOfDay Now() override;

 private:
  std::time_t cached_second_ = -1;
  TimeOfDay cached_{};
};

}  // namespace endscreen
