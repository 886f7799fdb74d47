// The terminals whose paints the benchmarks measure, and the menu's first paint on each as the program
// sends it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/text_screen.h"
#include "console/vt/renderer.h"
#include "console/vt/terminal_answers.h"
#include "console/vt/terminal_modes.h"
#include "console/vt/terminal_profile.h"
#include "menu/menu_screen.h"

namespace bench {

// By their environment and what they answered to the start-up questions (bench/terminal_answers.sh,
// Debian 12's packages); none for those not tried, where TERM decides.
struct BenchTerminal {
  const char* name;
  console::TerminalEnvironment environment;
  std::vector<std::string> replies;
};
inline const std::vector<std::string> kXtermReplies = {"\x1b[1;1R", "\x1b[?2026;0$y",
                                                       "\x1b]4;3;rgb:aaaa/5555/0000\x1b\\", "\x1b[2;5R", "\x1b[2;9R"};
inline const std::vector<std::string> kRepeatingReplies = {"\x1b[1;1R", "\x1b[?2026;0$y", "\x1b[2;5R", "\x1b[2;9R"};
inline const std::vector<std::string> kUrxvtReplies = {"\x1b[1;1R", "\x1b[?2026;0$y", "\x1b[2;2R", "\x1b[2;3R"};
inline const BenchTerminal kTerminals[] = {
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

inline console::TerminalProfile AnsweredProfile(const BenchTerminal& terminal) {
  console::TerminalAnswers answers(console::ProfileFor(terminal.environment));
  for (const std::string& reply : terminal.replies) {
    if (const std::optional<console::Reply> parsed = console::ParseReply(reply)) answers.Take(*parsed);
  }
  return answers.Profile();
}

// Renders every change as the terminal screen does and keeps the bytes, counting the writes.
class RecordingOutput : public console::ScreenOutput {
 public:
  explicit RecordingOutput(const console::TerminalProfile& profile) : renderer_(profile, console::Utf8Glyphs()) {
    renderer_.Resize(25, 80);
  }
  void ShowCells(const console::Grid& cells, const console::CellSet& changed) override {
    const std::string drawn = renderer_.Draw(cells, changed);
    bytes += drawn;
    writes += drawn.empty() ? 0 : 1;
  }
  void ShowCursor(const console::Grid&, console::CursorPosition) override {}
  void HideCursor() override {}
  void Invalidate() { renderer_.Invalidate(25, 80); }

  std::string bytes;
  std::size_t writes = 0;

 private:
  console::Renderer renderer_;
};

// The first paint onto a terminal that shows something else (after a command): the set-up, then every
// cell; held as one frame where the terminal answered for synchronized output.
struct MenuPaint {
  std::string bytes;
  std::size_t set_up = 0;  // of which the set-up
  std::size_t writes = 0;
  console::Grid cells{};
};
inline MenuPaint PaintOnto(const console::TerminalProfile& profile) {
  RecordingOutput output(profile);
  console::TextScreen screen(output);
  output.Invalidate();
  MenuPaint paint;
  const std::string set_up = console::SetUpBytes(profile);
  output.bytes = set_up;
  // As the menu paints: held, and shown when it reads the first key.
  screen.HoldChanges();
  menu::PaintMenu(screen);
  screen.ShowChanges();
  paint.writes = output.writes;
  paint.set_up = set_up.size();
  paint.bytes = profile.synchronized_output
                    ? std::string(console::kHoldOutputBytes) + output.bytes + std::string(console::kShowHeldOutputBytes)
                    : output.bytes;
  paint.cells = screen.cells();
  return paint;
}

}  // namespace bench
