// Which clock reading each turn of the end screen's loop passes on, and when the loop wakes: at most
// every third hundredth, so that by night, when the reseed changes every hundredth, one wake-up makes
// the passes of the three reseeds the clock went through, in order, as by day it makes one.
#pragma once

#include <optional>

namespace endscreen {

// About 1/32 s, the reseed's own step by day. A wake-up costs more than the passes of a reseed, so by
// night (a reseed every hundredth) waking for each would cost three times what the day costs.
inline constexpr int kShortestSleepHundredths = 3;

// A clock further ahead than this after a wake-up has jumped (set forward, a suspended machine): its
// reading is simply the next, without the passes of every reseed in between.
inline constexpr int kLongestCatchUpHundredths = 100;

class ReadingSchedule {
 public:
  // The hundredth to pass on, the clock reading `now`: the first reseed after the last one finished
  // when the loop slept past it, else `now`.
  int ReadingFor(int now) const;

  // The loop made all the passes of `reading`'s reseed at `now`: the hundredth to wake at, or none when
  // the loop slept past reseeds that have not had their passes yet.
  std::optional<int> Finished(int reading, int now);

 private:
  std::optional<int> finished_;  // the hundredth of the last reseed whose passes are all made
  int after_finished_ = 0;       // where the reseed after it starts
};

}  // namespace endscreen
