// The end screen's generator and its passes, checked against the worked example and its properties.
#include "endscreen/random_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/text_screen.h"
#include "endscreen/clock_reading.h"
#include "endscreen/end_screen.h"
#include "tests/unit/recording_output.h"
#include "tests/unit/worked_example.h"

namespace tests {
namespace {

using endscreen::PassResult;
using endscreen::RandomGenerator;

constexpr uint32_t kStates = uint32_t{1} << 24;
constexpr std::array<int, 4> kRanges = {16, 223, 80, 23};  // colour, character, column, row
constexpr int kCodeOffset = 32;

// The state whose step leads to k: solves s * a + c = k (mod 2^24) with the inverse of the odd multiplier.
uint32_t StateBefore(uint32_t k) {
  uint32_t inverse = RandomGenerator::kMultiplier;  // Newton: each round doubles the correct low bits
  for (int i = 0; i < 5; ++i) inverse *= 2 - RandomGenerator::kMultiplier * inverse;
  return ((k - RandomGenerator::kIncrement) * inverse) & RandomGenerator::kStateMask;
}

// Four draws in the program's order, after the reseed.
PassResult DrawPass(RandomGenerator& generator) {
  PassResult pass;
  pass.colour = generator.NextDraw(kRanges[0]);
  pass.code = generator.NextDraw(kRanges[1]) + kCodeOffset;
  pass.column = generator.NextDraw(kRanges[2]);
  pass.row = generator.NextDraw(kRanges[3]);
  return pass;
}

// A fresh generator, before any reseed, steps from 327680 (0x050000): its first states, worked out
// apart from the program with the published multiplier, increment and modulus. A wrong start, step or
// mask gives other states.
TEST(RandomGeneratorTest, FreshGeneratorStepsFromTheInitialState) {
  constexpr std::array<uint32_t, 4> kFirstStates = {0xB49EC3, 0x888E7A, 0x945B55, 0x4A20C4};
  RandomGenerator generator;
  for (std::size_t step = 0; step < kFirstStates.size(); ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step + 1);
    EXPECT_EQ(generator.NextFraction(), static_cast<float>(kFirstStates[step]) * 0x1p-24f);
    EXPECT_EQ(generator.state(), kFirstStates[step]);
  }
}

TEST(RandomGeneratorTest, WorkedExampleStepByStep) {
  RandomGenerator generator;
  for (std::size_t i = 0; i < kWorkedPasses.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "pass " << i + 1);
    const WorkedPass& pass = kWorkedPasses[i];
    EXPECT_EQ(endscreen::ReseedFold(pass.reading), pass.fold);
    generator.Reseed(endscreen::ReseedFold(pass.reading));
    EXPECT_EQ(generator.state(), pass.reseeded);
    std::array<int, 4> drawn{};
    for (std::size_t d = 0; d < kRanges.size(); ++d) {
      drawn[d] = generator.NextDraw(kRanges[d]);
      EXPECT_EQ(generator.state(), pass.states[d]) << "draw " << d + 1;
    }
    EXPECT_EQ((PassResult{drawn[0], drawn[1] + kCodeOffset, drawn[2], drawn[3]}), pass.drawn);
  }
}

TEST(RandomGeneratorTest, FractionIsTheNewStateOver2To24) {
  struct Case {
    uint32_t next_state;
    float fraction;
  };
  constexpr std::array<Case, 3> kCases = {{{0, 0.0f}, {0x800000, 0.5f}, {0xFFFFFF, 1.0f - 0x1p-24f}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "state " << c.next_state);
    RandomGenerator generator(StateBefore(c.next_state));
    EXPECT_EQ(generator.NextFraction(), c.fraction);
    EXPECT_EQ(generator.state(), c.next_state);
  }
}

// The smallest and largest states give the ends of each range; state 1504683 is where a
// single-precision r * 223 + 1 rounds up to 21 and would give code 53.
TEST(RandomGeneratorTest, DrawsAtTheExtremesAndTheRoundingTrap) {
  struct Case {
    uint32_t next_state;
    int range;
    int draw;
  };
  constexpr std::array<Case, 9> kCases = {{
      {0, 16, 1},
      {0, 223, 1},
      {0, 80, 1},
      {0, 23, 1},
      {0xFFFFFF, 16, 16},
      {0xFFFFFF, 223, 223},
      {0xFFFFFF, 80, 80},
      {0xFFFFFF, 23, 23},
      {1504683, 223, 20},
  }};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "state " << c.next_state << ", range " << c.range);
    RandomGenerator generator(StateBefore(c.next_state));
    EXPECT_EQ(generator.NextDraw(c.range), c.draw);
    EXPECT_EQ(generator.state(), c.next_state);
  }
}

// Over the full period, every state once: each draw equals floor(r * m + 1) in double precision
// and stays in 1..m, and the period is exactly 2^24.
TEST(RandomGeneratorTest, DrawsMatchDoublePrecisionForEveryState) {
  RandomGenerator generator;
  const uint32_t start = generator.state();
  uint32_t mismatches = 0;
  std::optional<uint32_t> first_mismatch;
  std::optional<uint32_t> early_return;
  for (uint32_t step = 1; step <= kStates; ++step) {
    const RandomGenerator before = generator;
    const double r = generator.NextFraction();
    for (const int range : kRanges) {
      RandomGenerator drawing = before;
      const int draw = drawing.NextDraw(range);
      if (draw != static_cast<int>(std::floor(r * range + 1)) || draw < 1 || draw > range) {
        ++mismatches;
        if (!first_mismatch) first_mismatch = generator.state();
      }
    }
    if (step < kStates && generator.state() == start && !early_return) early_return = step;
  }
  EXPECT_EQ(mismatches, 0u) << "first at state " << first_mismatch.value_or(0);
  EXPECT_FALSE(early_return.has_value()) << "back at the start after " << early_return.value_or(0);
  EXPECT_EQ(generator.state(), start);
}

TEST(RandomGeneratorTest, MidnightKeepsOnlyTheLowByte) {
  constexpr std::array<uint32_t, 4> kOldStates = {0x000000, 0x050000, 0x123456, 0xFFFFFF};
  EXPECT_EQ(endscreen::ReseedFold(0.0), 0u);
  for (const uint32_t old_state : kOldStates) {
    SCOPED_TRACE(testing::Message() << "old state " << old_state);
    RandomGenerator generator(old_state);
    generator.Reseed(endscreen::ReseedFold(0.0));
    EXPECT_EQ(generator.state(), old_state & 0xFF);
  }
}

// While the reading stays the same, the low byte (four steps a pass through a cycle of 256) brings
// the reseeded state back after exactly 64 passes, from any low byte and for any reading.
TEST(RandomGeneratorTest, ConstantReadingRepeatsAfterExactly64Passes) {
  constexpr std::array<float, 4> kReadings = {0.0f, 43200.0f, 43200.05078125f, 86399.9921875f};
  for (const float reading : kReadings) {
    for (uint32_t low_byte = 0; low_byte < 256; ++low_byte) {
      SCOPED_TRACE(testing::Message() << "reading " << reading << ", low byte " << low_byte);
      RandomGenerator generator(0x050000 | low_byte);
      generator.Reseed(endscreen::ReseedFold(reading));
      const uint32_t first = generator.state();
      const PassResult first_drawn = DrawPass(generator);
      int passes = 1;
      for (; passes <= 64; ++passes) {
        generator.Reseed(endscreen::ReseedFold(reading));
        if (generator.state() == first) break;
        DrawPass(generator);
      }
      ASSERT_EQ(passes, 64);
      EXPECT_EQ(DrawPass(generator), first_drawn);
    }
  }
}

// Nor does a cycle write any cell twice, for the reseed of any reading of the day and in each of the four
// phases that the low byte can start a pass in: once a reseed's 64 passes are made, more passes on it
// would only write cells as they already are.
TEST(RandomGeneratorTest, NoCycleWritesACellTwice) {
  std::vector<float> one_reading_per_fold;
  std::vector<bool> fold_seen(1 << 16, false);
  for (int n = 0; n < endscreen::kHundredthsPerDay; ++n) {
    const float reading = endscreen::ClockReading(n);
    const uint32_t fold = endscreen::ReseedFold(reading);
    if (!fold_seen[fold]) one_reading_per_fold.push_back(reading);
    fold_seen[fold] = true;
  }
  std::optional<float> first_repeat;
  int repeats = 0;
  for (const float reading : one_reading_per_fold) {
    // The low byte steps on its own; a pass takes four of its steps, so its first four values start
    // passes in the four phases.
    RandomGenerator phase(0);
    for (int start = 0; start < 4; ++start) {
      RandomGenerator generator(phase.state() & 0xFF);
      phase.NextFraction();
      std::vector<bool> written(console::kRows * console::kColumns, false);
      bool repeated = false;
      for (int pass = 0; pass < 64; ++pass) {
        generator.Reseed(endscreen::ReseedFold(reading));
        const PassResult drawn = DrawPass(generator);
        const int cell = console::CellIndex(drawn.row, drawn.column);
        repeated = repeated || written[cell];
        written[cell] = true;
      }
      if (repeated && !first_repeat) first_repeat = reading;
      repeats += repeated ? 1 : 0;
    }
  }
  EXPECT_EQ(repeats, 0) << "first at reading " << first_repeat.value_or(0);
}

// How often the screen was shown: once per pass, never by a scroll.
int Showings(const RecordingOutput& output) {
  return static_cast<int>(std::count(output.calls().begin(), output.calls().end(), RecordingOutput::Call::kShowCells));
}

console::ScreenCell CellOf(const PassResult& pass) {
  const int blink = pass.colour >= 16 ? 0x80 : 0;  // colour 16: black blinking on black
  return {static_cast<uint8_t>(pass.code), {static_cast<uint8_t>((pass.colour & 15) | blink)}};
}

class EndScreenTest : public testing::Test {
 protected:
  RecordingOutput output_;
  console::TextScreen screen_{output_};
};

TEST_F(EndScreenTest, StartClearsToGreyOnBlackAtTheTop) {
  screen_.Print("x", false);
  endscreen::StartEndScreen(screen_);
  ASSERT_TRUE(output_.shown().has_value());
  for (const console::ScreenCell& cell : *output_.shown()) ASSERT_EQ(cell, (console::ScreenCell{' ', {0x07}}));
  EXPECT_EQ(screen_.cursor(), (console::CursorPosition{1, 1}));
  EXPECT_TRUE(screen_.cursor_hidden());
}

TEST_F(EndScreenTest, PassesOfTheWorkedExampleWriteTheirCells) {
  endscreen::StartEndScreen(screen_);
  RandomGenerator generator;
  for (std::size_t i = 0; i < kWorkedPasses.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "pass " << i + 1);
    const WorkedPass& expected = kWorkedPasses[i];
    const PassResult pass = endscreen::RunPass(screen_, generator, endscreen::ReseedFold(expected.reading));
    EXPECT_EQ(pass, expected.drawn);
    EXPECT_EQ(generator.state(), expected.states.back());
    ASSERT_TRUE(output_.shown().has_value());
    EXPECT_EQ((*output_.shown())[console::CellIndex(pass.row, pass.column)], CellOf(pass));
    EXPECT_EQ(screen_.cursor(), (console::CursorPosition{pass.row + 1, 1}));
  }
}

// Many passes over changing readings: every pass is shown, the grid holds exactly the last character
// drawn for each cell, and the line end after row 23 never scrolls rows 24 and 25 into use.
TEST_F(EndScreenTest, ManyPassesNeverScrollAndShowEachCell) {
  endscreen::StartEndScreen(screen_);
  console::Grid expected;
  expected.fill(console::ScreenCell{' ', {0x07}});
  RandomGenerator generator;
  const int showings_before = Showings(output_);
  constexpr int kPasses = 20000;
  for (int i = 0; i < kPasses; ++i) {
    const float reading = 43200.0f + 0.0078125f * static_cast<float>(i / 7);  // a new reading every 7 passes
    const PassResult pass = endscreen::RunPass(screen_, generator, endscreen::ReseedFold(reading));
    ASSERT_GE(pass.row, 1);
    ASSERT_LE(pass.row, 23);
    ASSERT_GE(pass.column, 1);
    ASSERT_LE(pass.column, 80);
    ASSERT_GE(pass.colour, 1);
    ASSERT_LE(pass.colour, 16);
    ASSERT_GE(pass.code, 33);
    ASSERT_LE(pass.code, 255);
    expected[console::CellIndex(pass.row, pass.column)] = CellOf(pass);
  }
  EXPECT_EQ(Showings(output_) - showings_before, kPasses);
  EXPECT_EQ(std::count(output_.calls().begin(), output_.calls().end(), RecordingOutput::Call::kScrollCells), 0);
  EXPECT_EQ(output_.shown(), expected);
}

}  // namespace
}  // namespace tests
