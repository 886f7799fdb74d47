// The menu's cost on the wire: bytes and time for a full paint, and for moving the highlight.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

#include "bench/bench_terminals.h"
#include "console/text_screen.h"
#include "console/vt/renderer.h"
#include "console/vt/terminal_answers.h"
#include "console/vt/terminal_modes.h"
#include "console/vt/terminal_profile.h"
#include "menu/menu_screen.h"

namespace {

using bench::kTerminals;

// Renders every change, as the terminal screen does, and counts the bytes it would write.
class CountingOutput : public console::ScreenOutput {
 public:
  explicit CountingOutput(const console::TerminalProfile& profile) : renderer_(profile, console::Utf8Glyphs()) {
    renderer_.Resize(25, 80);
  }
  void ShowCells(const console::Grid& cells, const console::CellSet& changed) override {
    const std::string bytes = renderer_.Draw(cells, changed);
    bytes_ += bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  void ShowCursor(const console::Grid&, console::CursorPosition) override {}
  void HideCursor() override {}

  std::size_t bytes_ = 0;

 private:
  console::Renderer renderer_;
};

class ScriptedKeys : public console::KeySource {
 public:
  std::deque<console::KeyString> keys;
  console::KeyString PollKey() override {
    if (keys.empty()) return {};
    console::KeyString key = keys.front();
    keys.pop_front();
    return key;
  }
  void WaitForKey() override {}
};

// A paint onto a terminal that shows something else (after a command): "bytes" as the terminal's answers
// have it, "bytes_by_name" as its TERM alone would; "questions" once at start.
void BM_FullPaint(benchmark::State& state) {
  const bench::BenchTerminal& terminal = kTerminals[state.range(0)];
  const console::TerminalProfile named = console::ProfileFor(terminal.environment);
  const console::TerminalProfile answered = bench::AnsweredProfile(terminal);
  bench::MenuPaint paint;
  for (auto _ : state) {
    paint = bench::PaintOnto(answered);
    benchmark::DoNotOptimize(paint.bytes.data());
  }
  state.SetLabel(terminal.name);
  state.counters["bytes"] = static_cast<double>(paint.bytes.size());
  state.counters["bytes_by_name"] = static_cast<double>(bench::PaintOnto(named).bytes.size());
  state.counters["set_up"] = static_cast<double>(console::SetUpBytes(answered).size());
  state.counters["questions"] = static_cast<double>(console::QuestionBytes(named, console::Utf8Glyphs()[178]).size());
  state.counters["writes"] = static_cast<double>(paint.writes);
}
BENCHMARK(BM_FullPaint)->DenseRange(0, std::size(kTerminals) - 1)->ArgName("terminal");

// A repaint over the menu itself (the terminal already shows it): only the differences go out.
void BM_RepaintOverMenu(benchmark::State& state) {
  CountingOutput output(console::TerminalProfile{});
  console::TextScreen screen(output);
  menu::PaintMenu(screen);
  for (auto _ : state) {
    output.bytes_ = 0;
    menu::PaintMenu(screen);
  }
  state.counters["bytes"] = static_cast<double>(output.bytes_);
}
BENCHMARK(BM_RepaintOverMenu);

// From the Down key to the redrawn highlight, model and renderer included.
void BM_DownKey(benchmark::State& state) {
  CountingOutput output(console::TerminalProfile{});
  console::TextScreen screen(output);
  menu::MenuBox box = menu::PaintMenu(screen);
  ScriptedKeys keys;
  for (auto _ : state) {
    output.bytes_ = 0;
    keys.keys = {console::KeyStringOf(console::PcKey::kDown), console::KeyString(console::kEnterKey)};
    menu::SelectEntry(screen, box, keys);
  }
  state.counters["bytes"] = static_cast<double>(output.bytes_);
}
BENCHMARK(BM_DownKey);

}  // namespace

BENCHMARK_MAIN();
