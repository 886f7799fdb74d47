// quafinal: the end screen, random characters in random colours until the machine is switched off.
#include "console/host/console.h"
#include "endscreen/console_waiter.h"
#include "endscreen/local_clock.h"
#include "endscreen/pass_loop.h"

int main() {
  return console::RunProgram("QUAFINAL", [](console::Console& console) {
    endscreen::LocalClock clock;
    endscreen::ConsoleWaiter waiter(console, clock);
    endscreen::RunEndScreen(console.screen(), clock, waiter);
  });
}
