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
#include "endscreen/reading_schedule.h"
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

// A reseed's passes reach the output in one go: at the turn that makes none, or, on a machine too slow
// to make all 64 within the reseed, at the first turn on the next one, before its own pass.
TEST_F(PassLoopTest, AReseedsPassesAreShownTogether) {
  const auto shows = [this] {
    return std::count(output_.calls().begin(), output_.calls().end(), RecordingOutput::Call::kShowCells);
  };
  output_.ForgetCalls();
  const float slow = ReadingAt({12, 0, 0, 0});
  for (int pass = 0; pass < 20; ++pass) ASSERT_TRUE(loop_.Turn(slow));
  EXPECT_EQ(shows(), 0);
  const console::Grid after_slow = screen_.cells();
  const float next = ReadingAt({12, 0, 0, 7});
  ASSERT_TRUE(loop_.Turn(next));
  EXPECT_EQ(shows(), 1);
  EXPECT_EQ(GridDifferences(after_slow, *output_.shown()), "") << "the slow reseed's 20 passes, not the next one's";
  for (int pass = 1; pass < kPassesPerReseed; ++pass) ASSERT_TRUE(loop_.Turn(next));
  EXPECT_EQ(shows(), 1);
  EXPECT_FALSE(loop_.Turn(next));
  EXPECT_EQ(shows(), 2);
  EXPECT_EQ(GridDifferences(screen_.cells(), *output_.shown()), "");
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
        endscreen::RunPass(reference_screen, reference, endscreen::ReseedFold(reading));
        loop_.Turn(reading);
      }
    }
    EXPECT_EQ(loop_.generator().state(), reference.state());
    EXPECT_TRUE(screen_.cells() == reference_screen.cells())
        << GridDifferences(reference_screen.cells(), screen_.cells());
  }
}

// A clock and a waiter on one made-up day: passes take no time, and a wait takes the clock to the
// hundredth waited for and `late` hundredths on, or, frozen, leaves it where it is. Ends the loop after
// `waits` waits. The loop reads the clock, and has the console's events dealt with, once for all the
// passes of a reading.
class SimulatedDay : public endscreen::Clock, public endscreen::Waiter {
 public:
  struct Ended {};
  struct Wait {
    int reads_before;     // clock reads since the previous wait
    int services_before;  // Service calls since the previous wait
    int shows_before;     // the output's ShowCells calls since the previous wait
    console::Grid cells;
    int at;  // hundredths since midnight
    int until;
  };
  struct Run {
    TimeOfDay start;
    bool frozen = false;
    int late = 0;
    int waits = 6;
  };

  SimulatedDay(const RecordingOutput& output, const console::TextScreen& screen, const Run& run)
      : output_(output), screen_(screen), run_(run), now_(HundredthsSinceMidnight(run.start)), waits_left_(run.waits) {}

  TimeOfDay Now() override {
    ++reads_;
    return {now_ / 360000, now_ / 6000 % 60, now_ / 100 % 60, now_ % 100};
  }
  void WaitUntil(int hundredths) override {
    const int shown = Showings();
    waits_.push_back({reads_, services_, shown - shown_at_last_wait_, screen_.cells(), now_, hundredths});
    shown_at_last_wait_ = shown;
    reads_ = 0;
    services_ = 0;
    if (--waits_left_ == 0) throw Ended{};
    if (!run_.frozen) now_ = (hundredths + run_.late) % endscreen::kHundredthsPerDay;
  }
  void Service() override { ++services_; }

  const std::vector<Wait>& waits() const { return waits_; }

 private:
  int Showings() const {
    return static_cast<int>(
        std::count(output_.calls().begin(), output_.calls().end(), RecordingOutput::Call::kShowCells));
  }

  const RecordingOutput& output_;
  const console::TextScreen& screen_;
  Run run_;
  int now_;
  int waits_left_;
  int reads_ = 0;
  int services_ = 0;
  int shown_at_last_wait_ = 1;  // the start's Clear
  std::vector<Wait> waits_;
};

std::vector<SimulatedDay::Wait> RunDay(const SimulatedDay::Run& run) {
  RecordingOutput output;
  console::TextScreen screen(output);
  SimulatedDay day(output, screen, run);
  EXPECT_THROW(endscreen::RunEndScreen(screen, day, day), SimulatedDay::Ended);
  return day.waits();
}

// The screen of the loop without pause after 64 passes on each of these reseeds, in order.
console::Grid PassedWithoutPause(const std::vector<int>& reseeds) {
  RecordingOutput output;
  console::TextScreen screen(output);
  endscreen::StartEndScreen(screen);
  endscreen::RandomGenerator generator;
  for (const int hundredths : reseeds) {
    for (int pass = 0; pass < kPassesPerReseed; ++pass) {
      endscreen::RunPass(screen, generator, endscreen::ReseedFold(ClockReading(hundredths)));
    }
  }
  return screen.cells();
}

// The reseeds from the one at `from` to the one at `to`, by their first hundredths after `from`.
std::vector<int> ReseedsFromTo(int from, int to) {
  std::vector<int> reseeds = {from};
  while (endscreen::ReseedStartAt(reseeds.back()) != endscreen::ReseedStartAt(to)) {
    reseeds.push_back(endscreen::NextReseedAt(reseeds.back()));
  }
  return reseeds;
}

// On a running clock: after each wait, the passes of every reseed the clock went through, in order, then
// the next wait; each reseed's passes are shown together. By day that is the next reseed; by night, where the reseed
// changes every hundredth, the third hundredth on; and across midnight from the evening's 1/16 s to the night's.
TEST(RunEndScreenTest, EachWakeUpMakesThePassesOfTheReseedsSinceTheLastOne) {
  struct Case {
    TimeOfDay start;
    int first_reseeds;  // reseeds from the start to the first wait's end
    int reseeds;        // from each wait's end to the next
  };
  constexpr std::array<Case, 5> kCases = {{
      {{0, 0, 0, 0}, 3, 3},
      {{3, 0, 0, 0}, 3, 3},
      {{12, 0, 0, 0}, 1, 1},
      {{20, 0, 0, 0}, 1, 1},
      {{23, 59, 59, 94}, 1, 3},
  }};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "from " << HundredthsSinceMidnight(c.start) << " hundredths");
    const int start = HundredthsSinceMidnight(c.start);
    const std::vector<SimulatedDay::Wait> waits = RunDay({c.start});
    ASSERT_EQ(waits.size(), 6u);
    int at = start;
    for (std::size_t i = 0; i < waits.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "wait " << i + 1);
      const SimulatedDay::Wait& wait = waits[i];
      EXPECT_EQ(wait.at, at);
      EXPECT_EQ(static_cast<int>(ReseedsFromTo(at, wait.until).size()) - 1, i == 0 ? c.first_reseeds : c.reseeds);
      EXPECT_EQ(endscreen::ReseedStartAt(wait.until), wait.until);
      EXPECT_EQ(GridDifferences(PassedWithoutPause(ReseedsFromTo(start, wait.at)), wait.cells), "");
      const int passed = i == 0 ? 1 : static_cast<int>(ReseedsFromTo(waits[i - 1].at, wait.at).size()) - 1;
      EXPECT_EQ(wait.shows_before, passed) << "each reseed's passes shown together";
      EXPECT_EQ(wait.reads_before, passed) << "one clock read for each reseed's passes";
      at = wait.until;
    }
  }
}

// Woken late, the loop makes the passes of the reseeds it slept through, up to a second of them; a
// clock further on has jumped (set forward, a machine woken from suspend) and its reading is the next.
TEST(RunEndScreenTest, AfterALateWakeUpItCatchesUpOnASecondAtMost) {
  constexpr TimeOfDay kNoon = {12, 0, 0, 0};
  const int noon = HundredthsSinceMidnight(kNoon);
  for (const int late : {0, 5, 40, endscreen::kLongestCatchUpHundredths - 3}) {
    SCOPED_TRACE(testing::Message() << late << " hundredths late");
    const std::vector<SimulatedDay::Wait> waits = RunDay({kNoon, false, late, 2});
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[1].at, waits[0].until + late);
    EXPECT_EQ(GridDifferences(PassedWithoutPause(ReseedsFromTo(noon, waits[1].at)), waits[1].cells), "");
  }
  const int hour = 360000;
  const std::vector<SimulatedDay::Wait> waits = RunDay({kNoon, false, hour, 2});
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_EQ(GridDifferences(PassedWithoutPause({noon, noon + 3 + hour}), waits[1].cells), "");
  EXPECT_EQ(waits[1].reads_before, 1) << "the jumped-to reseed's passes alone";
}

// On a frozen clock: 64 passes, then waits and nothing else, for ever.
TEST(RunEndScreenTest, FrozenClockWaitsAfter64Passes) {
  const std::vector<SimulatedDay::Wait> waits = RunDay({{12, 0, 0, 0}, true, 0, 10});
  ASSERT_EQ(waits.size(), 10u);
  EXPECT_EQ(waits.front().reads_before, 1) << "one clock read for the reseed's 64 passes";
  EXPECT_EQ(waits.front().services_before, 1) << "the console's events: once a reading";
  EXPECT_EQ(waits.front().shows_before, 1);
  for (std::size_t i = 1; i < waits.size(); ++i) {
    EXPECT_EQ(waits[i].reads_before, 1) << "wait " << i;
    EXPECT_EQ(waits[i].services_before, 1) << "wait " << i;
    EXPECT_EQ(waits[i].shows_before, 0) << "wait " << i;
  }
  for (const SimulatedDay::Wait& wait : waits) EXPECT_EQ(wait.until, HundredthsSinceMidnight({12, 0, 0, 3}));
}

}  // namespace
}  // namespace tests
