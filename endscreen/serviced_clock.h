// The local clock as the loop reads it, once a turn: the moment to deal with a resize or a continue,
// also when a slow terminal keeps the loop from ever waiting.
#pragma once

#include "console/host/console.h"
#include "endscreen/clock_reading.h"
#include "endscreen/local_clock.h"

namespace endscreen {

class ServicedClock : public Clock {
 public:
  ServicedClock(console::Console& console, LocalClock& clock) : console_(console), clock_(clock) {}

  TimeOfDay Now() override {
    console_.Service();
    return clock_.Now();
  }

 private:
  console::Console& console_;
  LocalClock& clock_;
};

}  // namespace endscreen
