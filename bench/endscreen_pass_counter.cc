// quafinal's own program path (console, renderer, terminal writes) with a clock that counts the passes.
// Usage: endscreen_pass_counter [seconds]; prints "passes N" and "seconds T" to standard error.
#include "bench/timed_clock.h"
#include "console/host/console.h"
#include "endscreen/end_screen.h"

int main(int argc, char** argv) {
  const double seconds = bench::SecondsArgument(argc, argv, 3.0);
  return console::RunProgram("QUAFINAL", [seconds](console::Console& console) {
    bench::TimedClock clock(seconds);
    endscreen::RunEndScreen(console.screen(), clock);
  });
}
