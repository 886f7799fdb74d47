// quafinal: the end screen, random characters in random colours until the machine is switched off.
#include "console/host/console.h"
#include "endscreen/console_waiter.h"
#include "endscreen/local_clock.h"
#include "endscreen/pass_loop.h"
#include "endscreen/serviced_clock.h"

int main() {
  return console::RunProgram("QUAFINAL", [](console::Console& console) {
    endscreen::LocalClock local_clock;
    endscreen::ServicedClock clock(console, local_clock);
    endscreen::ConsoleWaiter waiter(console, local_clock);
    // By night a wake-up shows three reseeds' passes: one write for them, not three.
    console.HoldDraws();
    endscreen::RunEndScreen(console.screen(), clock, waiter);
  });
}
