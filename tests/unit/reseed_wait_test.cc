// When the end screen's wait ends: the next hundredth that reseeds differently, and the time until it.
#include "endscreen/reseed_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "endscreen/clock_reading.h"
#include "endscreen/random_generator.h"

namespace tests {
namespace {

using namespace std::chrono_literals;
using endscreen::HundredthsSinceMidnight;
using endscreen::kHundredthsPerDay;
using endscreen::NextReseedAt;
using endscreen::TimeOfDay;

uint32_t FoldAt(int hundredths) { return endscreen::ReseedFold(endscreen::ClockReading(hundredths)); }

std::string Shown(const TimeOfDay& time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", time.hours, time.minutes, time.seconds, time.hundredths);
  return text;
}

// Where the reseed steps by one hundredth, 1/64, 1/32 and 1/16 s, at the ends of those stretches and
// at midnight. 12:00:00.03 reads 43200.03125, the first reading of the next 1/32 s.
TEST(ReseedWaitTest, NextReseedAt) {
  struct Case {
    TimeOfDay now;
    TimeOfDay next;
  };
  constexpr std::array<Case, 15> kCases = {{
      {{0, 0, 0, 0}, {0, 0, 0, 1}},
      {{2, 16, 32, 0}, {2, 16, 32, 1}},
      {{4, 33, 3, 99}, {4, 33, 4, 0}},
      {{4, 33, 4, 0}, {4, 33, 4, 2}},
      {{5, 0, 0, 0}, {5, 0, 0, 2}},
      {{9, 6, 7, 99}, {9, 6, 8, 0}},
      {{9, 6, 8, 0}, {9, 6, 8, 3}},
      {{12, 0, 0, 0}, {12, 0, 0, 3}},
      {{12, 0, 0, 3}, {12, 0, 0, 7}},
      {{12, 0, 0, 4}, {12, 0, 0, 7}},
      {{18, 12, 15, 99}, {18, 12, 16, 0}},
      {{18, 12, 16, 0}, {18, 12, 16, 6}},
      {{23, 59, 59, 93}, {23, 59, 59, 94}},
      {{23, 59, 59, 94}, {0, 0, 0, 0}},
      {{23, 59, 59, 99}, {0, 0, 0, 0}},
  }};
  for (const Case& c : kCases) {
    SCOPED_TRACE(Shown(c.now));
    EXPECT_EQ(NextReseedAt(HundredthsSinceMidnight(c.now)), HundredthsSinceMidnight(c.next));
  }
}

// Over the whole day: the hundredths before the next reseed all reseed alike, and it comes within
// kLongestWait, the bound on every sleep.
TEST(ReseedWaitTest, EveryHundredthReseedsAnewWithinTheLongestWait) {
  constexpr int kLongestSteps = endscreen::kLongestWait / 10ms;
  std::optional<int> first_wrong;
  int wrong = 0;
  int longest = 0;
  for (int n = 0; n < kHundredthsPerDay; ++n) {
    const int next = NextReseedAt(n);
    const int steps = (next - n + kHundredthsPerDay) % kHundredthsPerDay;
    bool right = steps >= 1 && steps <= kLongestSteps && FoldAt(next) != FoldAt(n);
    for (int k = 1; right && k < steps; ++k) right = FoldAt((n + k) % kHundredthsPerDay) == FoldAt(n);
    if (!right) {
      ++wrong;
      if (!first_wrong) first_wrong = n;
    }
    longest = std::max(longest, steps);
  }
  EXPECT_EQ(wrong, 0) << "first at " << first_wrong.value_or(0) << " hundredths";
  EXPECT_EQ(longest, kLongestSteps);
}

TEST(ReseedWaitTest, TimeUntil) {
  struct Case {
    const char* name;
    TimeOfDay until;
    std::chrono::nanoseconds now;
    std::chrono::milliseconds left;
  };
  constexpr auto kNoon = 12h;
  const std::array<Case, 9> kCases = {{
      {"from the start of the reading", {12, 0, 0, 3}, kNoon, 30ms},
      {"rounded up", {12, 0, 0, 3}, kNoon + 29'400us, 1ms},
      {"begun just now", {12, 0, 0, 3}, kNoon + 30ms, 0ms},
      {"begun a while ago", {12, 0, 0, 3}, kNoon + 31ms, 0ms},
      {"the longest", {20, 0, 0, 7}, 20h, 70ms},
      {"across midnight", {0, 0, 0, 0}, 24h - 5ms, 5ms},
      {"midnight passed", {0, 0, 0, 0}, 1ms, 0ms},
      {"clock set back an hour", {12, 0, 0, 3}, kNoon - 1h, 0ms},
      {"clock set forward an hour", {12, 0, 0, 3}, kNoon + 1h, 0ms},
  }};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(endscreen::TimeUntil(HundredthsSinceMidnight(c.until), c.now), c.left);
  }
}

}  // namespace
}  // namespace tests
