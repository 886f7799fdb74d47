// quafinal: the end screen, random characters in random colours until the machine is switched off.
#include "console/host/console.h"
#include "endscreen/end_screen.h"
#include "endscreen/local_clock.h"

int main() {
  return console::RunProgram("QUAFINAL", [](console::Console& console) {
    endscreen::LocalClock clock;
    endscreen::RunEndScreen(console.screen(), clock);
  });
}
