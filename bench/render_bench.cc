// The menu's cost on the wire: bytes and time for a full paint, and for moving the highlight.
#include <benchmark/benchmark.h>

#include <deque>

#include "console/renderer.h"
#include "console/terminal_modes.h"
#include "console/terminal_profile.h"
#include "console/text_screen.h"
#include "menu/menu_screen.h"

namespace {

// The terminals whose paints are measured, by their environment.
struct BenchTerminal {
  const char* name;
  console::TerminalEnvironment environment;
};
const BenchTerminal kTerminals[] = {
    {"xterm", {"xterm", "", "UTF-8"}},
    {"xterm-256color", {"xterm-256color", "", "UTF-8"}},
    {"truecolor", {"xterm-256color", "truecolor", "UTF-8"}},
    {"tmux", {"screen", "", "UTF-8", true}},
    {"screen", {"screen", "", "UTF-8"}},
    {"linux-vt", {"linux", "", "UTF-8", false, true}},
};

// Renders every change, as the terminal screen does, and counts the bytes it would write.
class CountingOutput : public console::ScreenOutput {
 public:
  explicit CountingOutput(const console::TerminalProfile& profile) : renderer_(profile, console::Utf8Glyphs()) {
    renderer_.Resize(25, 80);
  }
  void ShowCells(const console::Grid& cells, console::CellRange changed) override {
    const std::string bytes = renderer_.Draw(cells, changed);
    bytes_ += bytes.size();
    writes_ += bytes.empty() ? 0 : 1;
    benchmark::DoNotOptimize(bytes.data());
  }
  void ShowCursor(console::CursorPosition) override {}
  void HideCursor() override {}
  void Invalidate() { renderer_.Invalidate(25, 80); }

  std::size_t bytes_ = 0;
  std::size_t writes_ = 0;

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

// A paint onto a terminal that shows something else (after a command): the set-up, then every cell.
void BM_FullPaint(benchmark::State& state) {
  const BenchTerminal& terminal = kTerminals[state.range(0)];
  const console::TerminalProfile profile = console::ProfileFor(terminal.environment);
  const std::size_t set_up = console::SetUpBytes(profile).size();
  CountingOutput output(profile);
  console::TextScreen screen(output);
  for (auto _ : state) {
    output.Invalidate();
    output.bytes_ = set_up;
    output.writes_ = 0;
    menu::PaintMenu(screen);
  }
  state.SetLabel(terminal.name);
  state.counters["bytes"] = static_cast<double>(output.bytes_);
  state.counters["set_up"] = static_cast<double>(set_up);
  state.counters["writes"] = static_cast<double>(output.writes_);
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
    keys.keys = {console::KeyStringOf(console::PcKey::kDown), console::kEnterKey};
    menu::SelectEntry(screen, box, keys);
  }
  state.counters["bytes"] = static_cast<double>(output.bytes_);
}
BENCHMARK(BM_DownKey);

}  // namespace

BENCHMARK_MAIN();
