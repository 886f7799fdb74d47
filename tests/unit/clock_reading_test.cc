// The end screen's clock reading: the nearest single-precision value to the hundredths since midnight.
#include "endscreen/clock_reading.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace tests {
namespace {

using endscreen::ClockReading;
using endscreen::HundredthsSinceMidnight;
using endscreen::TimeOfDay;

TEST(ClockReadingTest, KnownTimes) {
  struct Case {
    TimeOfDay time;
    float reading;
  };
  constexpr std::array<Case, 6> kCases = {{
      {{0, 0, 0, 0}, 0.0f},
      {{0, 0, 0, 1}, 0.00999999977648258209228515625f},
      {{12, 0, 0, 0}, 43200.0f},
      {{12, 0, 0, 5}, 43200.05078125f},
      {{9, 6, 8, 88}, 32768.87890625f},  // just above 2^15: steps of 2^-8
      {{23, 59, 59, 99}, 86399.9921875f},
  }};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.time.hours << ":" << c.time.minutes << ":" << c.time.seconds << "."
                                    << c.time.hundredths);
    EXPECT_EQ(ClockReading(HundredthsSinceMidnight(c.time)), c.reading);
  }
}

// Every hundredth of the day: the reading is strictly nearer to n / 100 than both its neighbours.
// |g * 100 - n| is exact in double: g has 24 significant bits, 100 has 7, and g * 100 lies within
// a factor of two of n, so the subtraction is exact too.
TEST(ClockReadingTest, EveryHundredthReadsTheNearestFloat) {
  const auto distance = [](float g, int n) { return std::fabs(static_cast<double>(g) * 100.0 - n); };
  std::optional<int> first_wrong;
  int wrong = 0;
  for (int n = 1; n < endscreen::kHundredthsPerDay; ++n) {
    const float reading = ClockReading(n);
    const double d = distance(reading, n);
    if (!(d < distance(std::nextafter(reading, 0.0f), n) && d < distance(std::nextafter(reading, 1e6f), n))) {
      ++wrong;
      if (!first_wrong) first_wrong = n;
    }
  }
  EXPECT_EQ(wrong, 0) << "first at " << first_wrong.value_or(0) << " hundredths";
}

}  // namespace
}  // namespace tests
