// quafinal: the end screen, random characters in random colours until the machine is switched off.
#include "console/host/console.h"
#include "endscreen/end_screen.h"
#include "endscreen/local_clock.h"

namespace {

// The loop reads the clock once a pass: the moment to deal with a resize or a continue.
class ServicedClock : public endscreen::Clock {
 public:
  explicit ServicedClock(console::Console& console) : console_(console) {}
  endscreen::TimeOfDay Now() override {
    console_.Service();
    return clock_.Now();
  }

 private:
  console::Console& console_;
  endscreen::LocalClock clock_;
};

}  // namespace

int main() {
  return console::RunProgram("QUAFINAL", [](console::Console& console) {
    ServicedClock clock(console);
    endscreen::RunEndScreen(console.screen(), clock);
  });
}
