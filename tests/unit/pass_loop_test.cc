// The end screen's loop: 64 passes a reseed, then one wait until the next, and the same screen and
// generator state as a loop that passes without pause.
#include "endscreen/pass_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "console/text_screen.h"
#include "endscreen/clock_reading.h"
#include "endscreen/end_screen.h"
#include "endscreen/random_generator.h"
#include "endscreen/reseed_wait.h"
#include "tests/unit/recording_output.h"
#include "tests/unit/worked_example.h"

namespace tests {
namespace {

using endscreen::ClockReading;
using endscreen::HundredthsSinceMidnight;
using endscreen::kPassesPerReseed;
using endscreen::PassLoop;
using endscreen::TimeOfDay;

float ReadingAt(const TimeOfDay& time) { return ClockReading(HundredthsSinceMidnight(time)); }

class PassLoopTest : public testing::Test {
 protected:
  RecordingOutput output_;
  console::TextScreen screen_{output_};
  PassLoop loop_{screen_};
};

TEST_F(PassLoopTest, WorkedExample) {
  for (std::size_t i = 0; i < kWorkedPasses.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "pass " << i + 1);
    EXPECT_EQ(loop_.Turn(kWorkedPasses[i].reading), kWorkedPasses[i].drawn);
    EXPECT_EQ(loop_.generator().state(), kWorkedPasses[i].states.back());
  }
}

// However often the clock gives the same reading, it gets 64 passes and then none, which leave the
// screen and the generator alone; the next reseed gets its passes again.
TEST_F(PassLoopTest, SixtyFourPassesPerReseedThenNone) {
  constexpr std::array<TimeOfDay, 4> kTimes = {{{0, 0, 0, 0}, {12, 0, 0, 0}, {20, 0, 0, 0}, {23, 59, 59, 99}}};
  for (const TimeOfDay& time : kTimes) {
    SCOPED_TRACE(testing::Message() << HundredthsSinceMidnight(time) << " hundredths");
    const float reading = ReadingAt(time);
    for (int pass = 1; pass <= kPassesPerReseed; ++pass) ASSERT_TRUE(loop_.Turn(reading)) << "pass " << pass;
    const uint32_t state = loop_.generator().state();
    const console::Grid cells = screen_.cells();
    for (int turn = 0; turn < 3 * kPassesPerReseed; ++turn) ASSERT_FALSE(loop_.Turn(reading)) << "turn " << turn;
    EXPECT_EQ(loop_.generator().state(), state);
    EXPECT_TRUE(screen_.cells() == cells) << GridDifferences(cells, screen_.cells());
  }
}

// 12:00:00.00, .01 and .02 are three readings of one reseed: together they get 64 passes.
TEST_F(PassLoopTest, ReadingsOfOneReseedShareTheirPasses) {
  const float first = ReadingAt({12, 0, 0, 0});
  const float second = ReadingAt({12, 0, 0, 1});
  const float third = ReadingAt({12, 0, 0, 2});
  ASSERT_NE(first, second);
  ASSERT_EQ(endscreen::ReseedFold(first), endscreen::ReseedFold(third));
  for (int pass = 0; pass < 30; ++pass) ASSERT_TRUE(loop_.Turn(first));
  for (int pass = 30; pass < 40; ++pass) ASSERT_TRUE(loop_.Turn(second));
  for (int pass = 40; pass < kPassesPerReseed; ++pass) ASSERT_TRUE(loop_.Turn(third));
  EXPECT_FALSE(loop_.Turn(third));
  EXPECT_FALSE(loop_.Turn(first));
  EXPECT_TRUE(loop_.Turn(ReadingAt({12, 0, 0, 3})));
}

// A loop that passes without pause, on a machine where it happens to make whole cycles of 64 passes on
// each reseed, as many as the clock's readings in the table; the loop under test is handed the same
// readings. After each reseed the two show the same screen from the same generator state: what the
// loop under test leaves out are repeats that give the state back.
TEST_F(PassLoopTest, SameScreenAndStateAsALoopWithoutPause) {
  struct Reseed {
    std::vector<TimeOfDay> times;  // its readings, in the clock's order
    int cycles;                    // the passes of the loop without pause, in cycles of 64
  };
  const std::vector<Reseed> kReseeds = {
      {{{12, 0, 0, 0}}, 3},                                // by day a reseed every 1/32 s
      {{{12, 0, 0, 3}, {12, 0, 0, 4}, {12, 0, 0, 5}}, 2},  // three readings, one reseed
      {{{12, 0, 0, 7}}, 1},                                // the next reseed
      {{{11, 0, 0, 0}}, 5},                                // the clock set back
      {{{23, 59, 59, 99}}, 1},                             // the day's last hundredth
      {{{0, 0, 0, 0}}, 4},                                 // midnight: the fold is 0
      {{{0, 0, 0, 1}}, 2},                                 // by night a reseed every hundredth
      {{{18, 12, 16, 0}, {18, 12, 16, 5}}, 1},             // in the evening every 1/16 s
  };

  RecordingOutput reference_output;
  console::TextScreen reference_screen(reference_output);
  endscreen::StartEndScreen(reference_screen);
  endscreen::RandomGenerator reference;

  for (std::size_t i = 0; i < kReseeds.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "reseed " << i + 1);
    const Reseed& reseed = kReseeds[i];
    for (const TimeOfDay& time : reseed.times) {
      ASSERT_EQ(endscreen::ReseedFold(ReadingAt(time)), endscreen::ReseedFold(ReadingAt(reseed.times.front())));
    }
    const int passes = reseed.cycles * kPassesPerReseed;
    // The passes spread over the readings in order, the last reading taking what is left.
    const int per_reading = passes / static_cast<int>(reseed.times.size());
    for (std::size_t r = 0; r < reseed.times.size(); ++r) {
      const float reading = ReadingAt(reseed.times[r]);
      const int count = r + 1 < reseed.times.size() ? per_reading : passes - per_reading * static_cast<int>(r);
      for (int pass = 0; pass < count; ++pass) {
        endscreen::RunPass(reference_screen, reference, reading);
        loop_.Turn(reading);
      }
    }
    EXPECT_EQ(loop_.generator().state(), reference.state());
    EXPECT_TRUE(screen_.cells() == reference_screen.cells())
        << GridDifferences(reference_screen.cells(), screen_.cells());
  }
}

// A clock and a waiter on one made-up day: passes take no time, and a wait takes the clock to the
// hundredth waited for, or, frozen, leaves it where it is. Ends the loop after `waits` waits.
class SimulatedDay : public endscreen::Clock, public endscreen::Waiter {
 public:
  struct Ended {};
  struct Wait {
    int passes_before;  // since the previous wait
    int at;             // hundredths since midnight
    int until;
  };

  SimulatedDay(const RecordingOutput& output, TimeOfDay start, bool frozen, int waits)
      : output_(output), now_(HundredthsSinceMidnight(start)), frozen_(frozen), waits_left_(waits) {}

  TimeOfDay Now() override { return {now_ / 360000, now_ / 6000 % 60, now_ / 100 % 60, now_ % 100}; }
  void WaitUntil(int hundredths) override {
    const int shown = Showings();
    waits_.push_back({shown - shown_at_last_wait_, now_, hundredths});
    shown_at_last_wait_ = shown;
    if (--waits_left_ == 0) throw Ended{};
    if (!frozen_) now_ = hundredths;
  }

  const std::vector<Wait>& waits() const { return waits_; }

 private:
  // Every pass shows its character once.
  int Showings() const {
    return static_cast<int>(
        std::count(output_.calls().begin(), output_.calls().end(), RecordingOutput::Call::kShowCells));
  }

  const RecordingOutput& output_;
  int now_;
  bool frozen_;
  int waits_left_;
  int shown_at_last_wait_ = 1;  // the start's Clear
  std::vector<Wait> waits_;
};

// On a running clock: each reseed's 64 passes, then exactly one wait, until the next reseed, by day and
// by night and across midnight.
TEST(RunEndScreenTest, EachReseedGets64PassesAndOneWait) {
  constexpr std::array<TimeOfDay, 4> kStarts = {{{0, 0, 0, 0}, {12, 0, 0, 0}, {20, 0, 0, 0}, {23, 59, 59, 80}}};
  constexpr int kWaits = 6;
  for (const TimeOfDay& start : kStarts) {
    SCOPED_TRACE(testing::Message() << "from " << HundredthsSinceMidnight(start) << " hundredths");
    RecordingOutput output;
    console::TextScreen screen(output);
    SimulatedDay day(output, start, false, kWaits);
    EXPECT_THROW(endscreen::RunEndScreen(screen, day, day), SimulatedDay::Ended);
    ASSERT_EQ(day.waits().size(), static_cast<std::size_t>(kWaits));
    int at = HundredthsSinceMidnight(start);
    for (const SimulatedDay::Wait& wait : day.waits()) {
      EXPECT_EQ(wait.passes_before, kPassesPerReseed);
      EXPECT_EQ(wait.at, at);
      EXPECT_EQ(wait.until, endscreen::NextReseedAt(at));
      at = wait.until;
    }
  }
}

// On a frozen clock: 64 passes, then waits and nothing else, for ever.
TEST(RunEndScreenTest, FrozenClockWaitsAfter64Passes) {
  RecordingOutput output;
  console::TextScreen screen(output);
  SimulatedDay day(output, {12, 0, 0, 0}, true, 10);
  EXPECT_THROW(endscreen::RunEndScreen(screen, day, day), SimulatedDay::Ended);
  ASSERT_EQ(day.waits().size(), 10u);
  EXPECT_EQ(day.waits().front().passes_before, kPassesPerReseed);
  for (std::size_t i = 1; i < day.waits().size(); ++i) EXPECT_EQ(day.waits()[i].passes_before, 0) << "wait " << i;
  for (const SimulatedDay::Wait& wait : day.waits()) EXPECT_EQ(wait.until, HundredthsSinceMidnight({12, 0, 0, 3}));
}

}  // namespace
}  // namespace tests
