// When the end screen's wait ends: the next hundredth that reseeds the generator differently, and the
// time until it begins.
#pragma once

#include <chrono>

namespace endscreen {

// The first hundredth since midnight after `hundredths` (of the next day past midnight) whose clock
// reading folds to another reseed. Every hundredth has a reading of its own, but the fold keeps only 20
// fraction bits of it: from 04:33:04 on the reseed changes every 1/64 s, from 09:06:08 every 1/32 s and
// from 18:12:16 every 1/16 s.
int NextReseedAt(int hundredths);

// The first hundredth of the reseed that `hundredths` belongs to (of the day before, past midnight).
int ReseedStartAt(int hundredths);

// 1/16 s, the widest step of the reseed, spans at most seven hundredths.
inline constexpr std::chrono::milliseconds kLongestWait{70};

// The time from the local time of day `now` until the hundredth `until` begins, rounded up to whole
// milliseconds. Zero once it has begun, and zero when it is further away than kLongestWait: the clock
// has been set back (or has jumped) since the reading, so the loop must read it again.
std::chrono::milliseconds TimeUntil(int until, std::chrono::nanoseconds now);

}  // namespace endscreen
