// The loop's wake-ups and the reseeds it catches up on after one.
#include "endscreen/reading_schedule.h"

#include "endscreen/clock_reading.h"
#include "endscreen/reseed_wait.h"

namespace endscreen {

namespace {

// Hundredths from `from` forward to `to`, across midnight.
int Ahead(int from, int to) { return ((to - from) % kHundredthsPerDay + kHundredthsPerDay) % kHundredthsPerDay; }

}  // namespace

// Asked on every turn: the reseed after the finished one is worked out once, when it finishes.
int ReadingSchedule::ReadingFor(int now) const {
  if (!finished_ || Ahead(*finished_, now) < Ahead(*finished_, after_finished_)) return now;
  // Set back or jumped: the clock is simply read.
  if (Ahead(after_finished_, now) > kLongestCatchUpHundredths) return now;
  return after_finished_;
}

std::optional<int> ReadingSchedule::Finished(int reading, int now) {
  finished_ = reading;
  after_finished_ = NextReseedAt(reading);
  if (Ahead(reading, now) >= Ahead(reading, after_finished_)) return std::nullopt;  // the clock moved on
  // Counted from the reseed's start, so that by day, where reseeds are three hundredths apart or more,
  // the loop wakes for each of them.
  const int start = ReseedStartAt(reading);
  int wake = after_finished_;
  while (Ahead(start, wake) < kShortestSleepHundredths) wake = NextReseedAt(wake);
  return wake;
}

}  // namespace endscreen
