// The end screen's loop: passes that would only repeat earlier ones are left out, and slept through instead.
#include "endscreen/pass_loop.h"

#include "endscreen/reading_schedule.h"

namespace endscreen {

PassLoop::PassLoop(console::TextScreen& screen) : screen_(screen) {
  StartEndScreen(screen_);
  // A reseed's passes go out together: most of what a pass cost alone was drawing and writing it.
  screen_.HoldChanges();
}

std::optional<PassResult> PassLoop::Turn(float reading) {
  // Any other reseed, a clock set back or forward among them, starts a count of its own.
  const uint32_t fold = ReseedFold(reading);
  if (fold != fold_) {
    screen_.ShowChanges();
    fold_ = fold;
    passes_ = 0;
  }
  if (passes_ == kPassesPerReseed) {
    screen_.ShowChanges();
    return std::nullopt;
  }
  ++passes_;
  return RunPass(screen_, generator_, fold);
}

void RunEndScreen(console::TextScreen& screen, Clock& clock, Waiter& waiter) {
  PassLoop loop(screen);
  ReadingSchedule schedule;
  for (;;) {
    waiter.Service();
    const int now = HundredthsSinceMidnight(clock.Now());
    const int reading = schedule.ReadingFor(now);
    // One clock read for all of a reseed's passes: they take microseconds against the reseed's hundredth
    // or more, and they are the whole cycle that a loop without pause makes on a reseed.
    const float seconds = ClockReading(reading);
    while (loop.Turn(seconds)) {
    }
    if (const std::optional<int> wake = schedule.Finished(reading, now)) waiter.WaitUntil(*wake);
  }
}

}  // namespace endscreen
