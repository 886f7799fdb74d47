// quafinal's body as it was before it waited: a pass on every clock reading, without pause, so that the
// cost benchmark can hold the waiting program against it.
#include "console/host/console.h"
#include "endscreen/clock_reading.h"
#include "endscreen/end_screen.h"
#include "endscreen/local_clock.h"
#include "endscreen/random_generator.h"

int main() {
  return console::RunProgram("QUAFINAL", [](console::Console& console) {
    endscreen::LocalClock clock;
    endscreen::StartEndScreen(console.screen());
    endscreen::RandomGenerator generator;
    for (;;) {
      console.Service();
      const float reading = endscreen::ClockReading(endscreen::HundredthsSinceMidnight(clock.Now()));
      endscreen::RunPass(console.screen(), generator, endscreen::ReseedFold(reading));
    }
  });
}
