// The sleep is worked out afresh on every wait from the clock that the loop reads, so that a clock set
// back or forward costs one short wait at most.
#include "endscreen/console_waiter.h"

#include "endscreen/reseed_wait.h"

namespace endscreen {

void ConsoleWaiter::WaitUntil(int hundredths) { console_.Sleep(TimeUntil(hundredths, clock_.SinceMidnight())); }

}  // namespace endscreen
