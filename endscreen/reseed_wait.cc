// A reseed's ends, found by trying the hundredths either side; a reseed spans at most seven.
#include "endscreen/reseed_wait.h"

#include <cstdint>

#include "endscreen/clock_reading.h"
#include "endscreen/random_generator.h"

namespace endscreen {

namespace {

uint32_t FoldAt(int hundredths) { return ReseedFold(ClockReading(hundredths)); }

}  // namespace

int NextReseedAt(int hundredths) {
  const uint32_t fold = FoldAt(hundredths);
  int next = hundredths;
  do {
    next = (next + 1) % kHundredthsPerDay;
  } while (FoldAt(next) == fold);
  return next;
}

int ReseedStartAt(int hundredths) {
  const uint32_t fold = FoldAt(hundredths);
  int start = hundredths;
  for (int before = (start + kHundredthsPerDay - 1) % kHundredthsPerDay; FoldAt(before) == fold;
       before = (before + kHundredthsPerDay - 1) % kHundredthsPerDay) {
    start = before;
  }
  return start;
}

std::chrono::milliseconds TimeUntil(int until, std::chrono::nanoseconds now) {
  constexpr std::chrono::nanoseconds kDay = std::chrono::hours(24);
  // Round the day: a wait that begins before midnight ends after it.
  std::chrono::nanoseconds left = (std::chrono::milliseconds(10) * until - now) % kDay;
  if (left < kDay.zero()) left += kDay;
  if (left > kLongestWait) return {};
  return std::chrono::ceil<std::chrono::milliseconds>(left);
}

}  // namespace endscreen
