// The loop's wake-ups and the reseeds it catches up on after one.
#include "endscreen/reading_schedule.h"

#include "endscreen/clock_reading.h"
#include "endscreen/reseed_wait.h"

namespace endscreen {

namespace {

// Hundredths from `from` forward to `to`, across midnight.
int Ahead(int from, int to) { return ((to - from) % kHundredthsPerDay + kHundredthsPerDay) % kHundredthsPerDay; }

// Whether `now` is still on the reseed of `reading`, at or after it.
bool OnReseedOf(int reading, int now) { return Ahead(reading, now) < Ahead(reading, NextReseedAt(reading)); }

}  // namespace

int ReadingSchedule::ReadingFor(int now) const {
  if (!finished_ || OnReseedOf(*finished_, now)) return now;
  const int next = NextReseedAt(*finished_);
  // Set back or jumped: the clock is simply read.
  if (Ahead(next, now) > kLongestCatchUpHundredths) return now;
  return next;
}

std::optional<int> ReadingSchedule::Finished(int reading, int now) {
  finished_ = reading;
  if (!OnReseedOf(reading, now)) return std::nullopt;
  // Counted from the reseed's start, so that by day, where reseeds are three hundredths apart or more,
  // the loop wakes for each of them.
  const int start = ReseedStartAt(reading);
  int wake = NextReseedAt(reading);
  while (Ahead(start, wake) < kShortestSleepHundredths) wake = NextReseedAt(wake);
  return wake;
}

}  // namespace endscreen
