// What every end-to-end test shares: one set of timeouts, one wait for conditions that change without
// output, the processes read from /proc, the screen searched for a text, the grid's place on the
// terminal, the password prompt opened and the key prompt answered, and the names of table-driven cases.
#ifndef TESTS_E2E_E2E_DRIVER_H_
#define TESTS_E2E_E2E_DRIVER_H_

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <concepts>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "menu/menu_layout.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/temp_dir.h"

namespace tests::e2e {

using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;
using Clock = std::chrono::steady_clock;

// Upper bound only; every wait returns as soon as its condition holds.
inline constexpr auto kTimeout = 10s;
// Time for a key that is going to change the screen to have done so.
inline constexpr auto kSettle = 150ms;
// Comfortably longer than the 0.2 s the key prompt ignores the keyboard.
inline constexpr auto kPastPromptPause = 400ms;

// For conditions on files and processes, which change without output: WaitFor would sleep until the
// next output arrives, so the program's output is pumped in short steps instead.
inline bool PollUntil(PtySession& session, const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = kTimeout) {
  const auto deadline = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    session.Pump(10ms);
  }
  return true;
}

// Pumps until the program has written nothing for `quiet`.
inline void PumpUntilQuiet(PtySession& session, std::chrono::milliseconds quiet) {
  size_t seen = 0;
  do {
    seen = session.Output().size();
    session.Pump(quiet);
  } while (session.Output().size() != seen);
}

// Keys typed before the prompt's pause has passed do not count, so one is typed until it ends.
inline bool AnswerKeyPrompt(PtySession& session) {
  const auto deadline = Clock::now() + kTimeout;
  while (Clock::now() < deadline) {
    session.Type(" ");
    if (session.WaitForExit(100ms)) return true;
  }
  return false;
}

inline bool ScreenShows(const PtySession& session, std::string_view text) {
  for (int row = 1; row <= session.screen().rows(); ++row) {
    if (session.RowUtf8(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The programs' 80x25 grid stands centred on a larger terminal.
constexpr int kRows = 25;
constexpr int kCols = 80;

struct Frame {
  int top = 0;
  int left = 0;
};

inline Frame FrameOf(const VtermScreen& screen) { return {(screen.rows() - kRows) / 2, (screen.cols() - kCols) / 2}; }
inline Frame FrameOf(const PtySession& session) { return FrameOf(session.screen()); }

// The one oracle of "the password prompt is shown": its text where the layout puts it, in the grid
// centred on the terminal.
constexpr std::u32string_view kPasswordPrompt = U"PASSWORD :";

inline bool PasswordPromptShown(const VtermScreen& screen) {
  constexpr menu::MenuLayout layout = menu::kMenuLayout;
  const Frame frame = FrameOf(screen);
  const std::u32string row = screen.RowText(layout.prompt_row + frame.top);
  const auto column = static_cast<size_t>(layout.PromptColumn() - 1 + frame.left);
  return row.size() >= column + kPasswordPrompt.size() &&
         std::u32string_view(row).substr(column, kPasswordPrompt.size()) == kPasswordPrompt;
}

inline bool AwaitPasswordPrompt(PtySession& session) {
  return session.WaitFor([&] { return PasswordPromptShown(session.screen()); }, kTimeout);
}

// From the menu with the bar on entry 1: entry 2 chosen, and its prompt shown. A password typed
// before the prompt shows would be flushed with the type-ahead.
inline bool OpenPasswordPrompt(PtySession& session) {
  session.Type("\x1b[B\r");
  return AwaitPasswordPrompt(session);
}

inline size_t Occurrences(std::string_view text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Fields 3 to 6 of /proc/PID/stat; the command name in parentheses may hold blanks, so fields count
// from its end.
struct ProcessStat {
  char state = '?';
  pid_t parent = 0;
  pid_t group = 0;
  pid_t session = 0;
};

inline std::optional<ProcessStat> ReadProcessStat(pid_t pid) {
  const std::string text = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream rest(text.substr(name_end + 1));
  ProcessStat stat;
  if (!(rest >> stat.state >> stat.parent >> stat.group >> stat.session)) return std::nullopt;
  return stat;
}

// Table rows are named, and printed in failure messages, by their first field `name`.
template <typename Case>
concept NamedCase = requires(const Case& c) {
  { c.name } -> std::convertible_to<const char*>;
};

template <NamedCase Case>
std::string CaseName(const testing::TestParamInfo<Case>& param_info) {
  return param_info.param.name;
}

}  // namespace tests::e2e

#endif  // TESTS_E2E_E2E_DRIVER_H_
