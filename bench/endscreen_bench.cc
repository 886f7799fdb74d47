// The end screen's pure work: the generator alone, the clock reading, a whole pass, and a reseed's passes.
#include <benchmark/benchmark.h>

#include <optional>

#include "console/text_screen.h"
#include "endscreen/clock_reading.h"
#include "endscreen/end_screen.h"
#include "endscreen/pass_loop.h"
#include "endscreen/random_generator.h"
#include "endscreen/reseed_wait.h"

namespace {

// Shows nothing, so a pass costs only the model update.
class NullOutput : public console::ScreenOutput {
 public:
  void ShowCells(const console::Grid& cells, const console::CellSet&) override { benchmark::DoNotOptimize(&cells); }
  void ShowCursor(const console::Grid&, console::CursorPosition) override {}
  void HideCursor() override {}
};

// Reseed and four draws, as a pass makes them.
void BM_GeneratorPass(benchmark::State& state) {
  endscreen::RandomGenerator generator;
  float reading = 43200.0f;
  for (auto _ : state) {
    generator.Reseed(endscreen::ReseedFold(reading));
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
    benchmark::DoNotOptimize(endscreen::ClockReading(4320000 + hundredths));  // from 12:00:00.00
    hundredths = (hundredths + 1) % 100;
  }
}
BENCHMARK(BM_ClockReading);

// Reseed, draws and the model update; the reading changes every 64 passes, as the loop makes them.
void BM_Pass(benchmark::State& state) {
  NullOutput output;
  console::TextScreen screen(output);
  endscreen::StartEndScreen(screen);
  endscreen::RandomGenerator generator;
  int pass = 0;
  for (auto _ : state) {
    const float reading = 43200.0f + 0.01f * static_cast<float>(pass / 64);
    benchmark::DoNotOptimize(endscreen::RunPass(screen, generator, endscreen::ReseedFold(reading)));
    ++pass;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Pass);

// What the loop works out between two sleeps: a reseed's 64 passes, the turn that makes none, and the
// hundredth to wait for; by day, where the reseed changes every 1/32 s.
void BM_Reseed(benchmark::State& state) {
  NullOutput output;
  console::TextScreen screen(output);
  endscreen::PassLoop loop(screen);
  int now = 4320000;  // 12:00:00.00
  for (auto _ : state) {
    const float reading = endscreen::ClockReading(now);
    while (loop.Turn(reading)) {
    }
    now = endscreen::NextReseedAt(now);
  }
  state.SetItemsProcessed(state.iterations() * endscreen::kPassesPerReseed);
}
BENCHMARK(BM_Reseed);

}  // namespace

BENCHMARK_MAIN();
