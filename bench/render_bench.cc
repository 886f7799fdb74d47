// The menu's cost on the wire: bytes and time for a full paint, and for moving the highlight.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

#include "console/text_screen.h"
#include "console/vt/renderer.h"
#include "console/vt/terminal_answers.h"
#include "console/vt/terminal_modes.h"
#include "console/vt/terminal_profile.h"
#include "menu/menu_screen.h"

namespace {

// The terminals whose paints are measured, by their environment and what they answered to the start-up
// questions (bench/terminal_answers.sh, Debian 12's packages); none for those not tried, where TERM decides.
struct BenchTerminal {
  const char* name;
  console::TerminalEnvironment environment;
  std::vector<std::string> replies;
};
const std::vector<std::string> kXtermReplies = {"\x1b[1;1R", "\x1b[?2026;0$y", "\x1b]4;3;rgb:aaaa/5555/0000\x1b\\",
                                                "\x1b[2;5R", "\x1b[2;9R"};
const std::vector<std::string> kRepeatingReplies = {"\x1b[1;1R", "\x1b[?2026;0$y", "\x1b[2;5R", "\x1b[2;9R"};
const std::vector<std::string> kUrxvtReplies = {"\x1b[1;1R", "\x1b[?2026;0$y", "\x1b[2;2R", "\x1b[2;3R"};
const BenchTerminal kTerminals[] = {
    {"xterm", {"xterm", "", "UTF-8"}, kXtermReplies},
    {"xterm-256color", {"xterm-256color", "", "UTF-8"}, kRepeatingReplies},
    {"truecolor", {"xterm-256color", "truecolor", "UTF-8"}, kRepeatingReplies},
    {"urxvt", {"rxvt-unicode-256color", "", "UTF-8"}, kUrxvtReplies},
    {"urxvt-as-xterm-256color", {"xterm-256color", "", "UTF-8"}, kUrxvtReplies},
    {"st", {"st-256color", "", "UTF-8"}, {"\x1b[1;1R", "\x1b[2;5R", "\x1b[2;9R"}},
    {"mlterm", {"mlterm", "", "UTF-8"}, kRepeatingReplies},
    {"tmux", {"screen", "", "UTF-8", true}, {"\x1b[1;1R", "\x1b[2;5R", "\x1b[2;6R"}},
    {"screen", {"screen", "", "UTF-8"}, {}},
    {"linux-vt", {"linux", "", "UTF-8", false, true}, {}},
};

console::TerminalProfile AnsweredProfile(const BenchTerminal& terminal) {
  console::TerminalAnswers answers(console::ProfileFor(terminal.environment));
  for (const std::string& reply : terminal.replies) {
    if (const std::optional<console::Reply> parsed = console::ParseReply(reply)) answers.Take(*parsed);
  }
  return answers.Profile();
}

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
  void ShowCursor(const console::Grid&, console::CursorPosition) override {}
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

// A paint onto a terminal that shows something else (after a command): the set-up, then every cell;
// held as one frame where the terminal answered for synchronized output. "bytes" as the terminal's
// answers have it, "bytes_by_name" as its TERM alone would; "questions" once at start.
std::size_t PaintBytes(const console::TerminalProfile& profile, std::size_t& writes) {
  CountingOutput output(profile);
  console::TextScreen screen(output);
  output.Invalidate();
  output.bytes_ = console::SetUpBytes(profile).size();
  menu::PaintMenu(screen);
  writes = output.writes_;
  const std::size_t frame =
      profile.synchronized_output ? console::kHoldOutputBytes.size() + console::kShowHeldOutputBytes.size() : 0;
  return output.bytes_ + frame;
}

void BM_FullPaint(benchmark::State& state) {
  const BenchTerminal& terminal = kTerminals[state.range(0)];
  const console::TerminalProfile named = console::ProfileFor(terminal.environment);
  const console::TerminalProfile answered = AnsweredProfile(terminal);
  std::size_t bytes = 0;
  std::size_t writes = 0;
  for (auto _ : state) bytes = PaintBytes(answered, writes);
  std::size_t writes_by_name = 0;
  state.SetLabel(terminal.name);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["bytes_by_name"] = static_cast<double>(PaintBytes(named, writes_by_name));
  state.counters["set_up"] = static_cast<double>(console::SetUpBytes(answered).size());
  state.counters["questions"] = static_cast<double>(console::QuestionBytes(named, console::Utf8Glyphs()[178]).size());
  state.counters["writes"] = static_cast<double>(writes);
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
