// The end screen's loop: passes that would only repeat earlier ones are left out, and slept through instead.
#include "endscreen/pass_loop.h"

#include "endscreen/reseed_wait.h"

namespace endscreen {

PassLoop::PassLoop(console::TextScreen& screen) : screen_(screen) { StartEndScreen(screen_); }

std::optional<PassResult> PassLoop::Turn(float reading) {
  // Any other reseed, a clock set back or forward among them, starts a count of its own.
  const uint32_t fold = ReseedFold(reading);
  if (fold != fold_) {
    fold_ = fold;
    passes_ = 0;
  }
  if (passes_ == kPassesPerReseed) return std::nullopt;
  ++passes_;
  return RunPass(screen_, generator_, reading);
}

void RunEndScreen(console::TextScreen& screen, Clock& clock, Waiter& waiter) {
  PassLoop loop(screen);
  for (;;) {
    const int now = HundredthsSinceMidnight(clock.Now());
    if (!loop.Turn(ClockReading(now))) waiter.WaitUntil(NextReseedAt(now));
  }
}

}  // namespace endscreen
