// The end screen's pure work per pass: the generator alone, the clock reading, and a whole pass.
#include <benchmark/benchmark.h>

#include <optional>

#include "console/text_screen.h"
#include "endscreen/clock_reading.h"
#include "endscreen/end_screen.h"
#include "endscreen/random_generator.h"

namespace {

// Shows nothing, so a pass costs only the model update.
class NullOutput : public console::ScreenOutput {
 public:
  void ShowCells(const console::Grid& cells, console::CellRange) override { benchmark::DoNotOptimize(&cells); }
  void ShowCursor(console::CursorPosition) override {}
  void HideCursor() override {}
  std::optional<console::CursorPosition> ReadCursor() override { return std::nullopt; }
};

// Reseed and four draws, as a pass makes them.
void BM_GeneratorPass(benchmark::State& state) {
  endscreen::RandomGenerator generator;
  float reading = 43200.0f;
  for (auto _ : state) {
    generator.Reseed(reading);
    benchmark::DoNotOptimize(generator.NextDraw(16));
    benchmark::DoNotOptimize(generator.NextDraw(223));
    benchmark::DoNotOptimize(generator.NextDraw(80));
    benchmark::DoNotOptimize(generator.NextDraw(23));
    benchmark::DoNotOptimize(reading);
  }
}
BENCHMARK(BM_GeneratorPass);

void BM_ClockReading(benchmark::State& state) {
  int hundredths = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(endscreen::ClockReading(4320000 + hundredths));
    hundredths = (hundredths + 1) % 100;
  }
}
BENCHMARK(BM_ClockReading);

// Reseed, draws and the model update; the reading changes every 64 passes, as a clock that ticks
// more slowly than the passes run would make it.
void BM_Pass(benchmark::State& state) {
  NullOutput output;
  console::TextScreen screen(output);
  endscreen::StartEndScreen(screen);
  endscreen::RandomGenerator generator;
  int pass = 0;
  for (auto _ : state) {
    const float reading = 43200.0f + 0.01f * static_cast<float>(pass / 64);
    benchmark::DoNotOptimize(endscreen::RunPass(screen, generator, reading));
    ++pass;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Pass);

}  // namespace

BENCHMARK_MAIN();
