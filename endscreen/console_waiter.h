// The end screen's wait on the real console: a sleep by the local clock that a resize cuts short, and
// the console's events dealt with between turns.
#pragma once

#include "console/host/console.h"
#include "endscreen/local_clock.h"
#include "endscreen/pass_loop.h"

namespace endscreen {

class ConsoleWaiter : public Waiter {
 public:
  ConsoleWaiter(console::Console& console, LocalClock& clock) : console_(console), clock_(clock) {}

  void WaitUntil(int hundredths) override;
  void Service() override { console_.Service(); }

 private:
  console::Console& console_;
  LocalClock& clock_;
};

}  // namespace endscreen
