// What the robustness tests share: the menu started by a shell that records the terminal's settings
// first, the launch file and its scripts, the processes read from /proc, the password typed and the
// terminal checked as given back.
#ifndef TESTS_E2E_ROBUSTNESS_SESSION_H_
#define TESTS_E2E_ROBUSTNESS_SESSION_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "menu/menu_layout.h"
#include "tests/e2e/menu_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/temp_dir.h"

namespace tests::robustness {

using namespace menu_session;  // NOLINT: the shared driver, fixture and checks

inline constexpr std::string_view kTerm = "xterm-256color";
// The byte no storm ever sends; the exit password holds it, so no storm can type the password.
inline constexpr char kNeverTyped = '#';
inline constexpr std::string_view kPassword = "Xy9#qK7w";
inline constexpr std::string_view kDown = "\x1b[B";
// What every test command prints, so that the repaint after it can be told from the paint before.
inline constexpr std::string_view kMarker = "SPIEL";
inline constexpr const char* kLaunchFile = "quamenu.dat";
inline constexpr const char* kSttyBeforeFile = "stty_before";
inline constexpr std::string_view kDirPrefix = "qua_robust";

// ---------------------------------------------------------------------------------------------
// Files and processes.

// A shell script the launch file can name as a command without a blank.
inline void WriteScript(const TempDir& dir, std::string_view name, std::string_view body) {
  WriteFile(dir / name, "#!/bin/sh\n" + std::string(body) + "\n");
  std::filesystem::permissions(dir / name, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                               std::filesystem::perms::group_exec);
}

inline std::string LaunchLines(std::string_view game, std::string_view password, std::string_view end) {
  return std::string(game) + "\r\n" + std::string(password) + "\r\n" + std::string(end) + "\r\n";
}

// The game as the script game.sh, named by the launch file with the exit password and a harmless end.
inline void WriteGame(const TempDir& dir, std::string_view body) {
  WriteScript(dir, "game.sh", body);
  WriteFile(dir / kLaunchFile, LaunchLines("./game.sh", kPassword, "true"));
}

inline std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// A zombie whose parent has not reaped it yet has ended as well.
inline bool ProcessGone(pid_t pid) {
  const std::optional<ProcessStat> stat = ReadProcessStat(pid);
  return !stat || stat->state == 'Z';
}

inline bool GoneWithin(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!ProcessGone(pid)) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The states of every process in a process group.
inline std::vector<char> GroupStates(pid_t group) {
  std::vector<char> states;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    const std::optional<ProcessStat> stat = ReadProcessStat(std::stoi(name));
    if (stat && stat->group == group) states.push_back(stat->state);
  }
  return states;
}

// Bytes the process has asked read(2) for so far, from every descriptor.
inline uint64_t BytesRead(pid_t pid) {
  std::istringstream io(ReadFile("/proc/" + std::to_string(pid) + "/io"));
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  ADD_FAILURE() << "no rchar in /proc/" << pid << "/io";
  return 0;
}

// Any three bytes in a row of the secret in the text: enough to give much of it away.
inline std::optional<std::string> PieceOfSecretIn(std::string_view text, std::string_view secret) {
  for (size_t at = 0; at + 3 <= secret.size(); ++at) {
    if (text.find(secret.substr(at, 3)) != std::string_view::npos) return std::string(secret.substr(at, 3));
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Starting a program and reading its screen.

// The program is started by a shell that records the terminal's settings just before it takes
// the terminal over, in the program's own terminal, and allows no core dumps.
inline PtyOptions Recorded(const TempDir& dir, const std::vector<std::string>& command,
                           const std::vector<std::string>& environment = {}) {
  PtyOptions options;
  options.argv = {"/bin/sh", "-c", "ulimit -c 0; stty -g </dev/tty >\"$0\" && exec \"$@\"", dir / kSttyBeforeFile};
  options.argv.insert(options.argv.end(), command.begin(), command.end());
  options.env = EnvironmentWith(TerminalEnvironment(kTerm), environment);
  options.cwd = dir.path();
  return options;
}

inline PtyOptions RecordedMenu(const TempDir& dir) { return Recorded(dir, {QUASTART_PATH}); }

inline std::string SttyBefore(const TempDir& dir) { return Trimmed(ReadFile(dir / kSttyBeforeFile)); }

// The menu painted again after the commands-th command that printed the marker.
inline bool AwaitRepaintAfter(PtySession& session, size_t commands) {
  return session.WaitFor(
      [&] {
        return Occurrences(session.Output(), kMarker) >= commands && !ScreenShows(session, kMarker) &&
               MenuShown(session);
      },
      kTimeout);
}

inline void ExpectMenuShown(const PtySession& session) {
  EXPECT_EQ(MenuDifferences(session, 1), "");
  EXPECT_FALSE(session.GetCursor().visible);
}

// From the menu with entry 1 highlighted: a password that is not the exit one, and the menu back.
inline void TypeWrongPassword(PtySession& session, std::string_view password) {
  ASSERT_TRUE(OpenPasswordPrompt(session));
  session.Type(std::string(password) + "\r");
  ASSERT_TRUE(session.WaitFor([&] { return !PasswordPromptShown(session.screen()) && MenuShown(session); }, kTimeout));
}

// From the menu with entry 1 highlighted: the exit password, and the program's end.
inline void LeaveWithPassword(PtySession& session, std::string_view password) {
  ASSERT_TRUE(OpenPasswordPrompt(session));
  session.Type(std::string(password) + "\r");
  ASSERT_TRUE(session.WaitForExit(kTimeout));
  EXPECT_EQ(session.ExitStatus(), 0);
}

// The parameters of the last SGR sequence the program wrote; nullopt when it wrote none.
inline std::optional<std::string> LastSgr(std::string_view output) {
  std::optional<std::string> last;
  for (size_t at = output.find("\x1b["); at != std::string_view::npos; at = output.find("\x1b[", at + 2)) {
    const size_t end = output.find_first_not_of("0123456789;:", at + 2);
    if (end != std::string_view::npos && output[end] == 'm') last = std::string(output.substr(at + 2, end - at - 2));
  }
  return last;
}

// What a user finds after a program ended: the settings as expected, the cursor shown, plain colours,
// and the terminal's own palette if the program set the PC one.
inline void ExpectTerminalGivenBack(const PtySession& session, const std::string& settings) {
  EXPECT_EQ(session.SttyG(), settings);
  EXPECT_TRUE(session.GetCursor().visible);
  const std::string& output = session.Output();
  const std::optional<std::string> sgr = LastSgr(output);
  EXPECT_TRUE(sgr == "0" || sgr == "") << "last SGR: " << sgr.value_or("(none)");
  const size_t palette_set = output.rfind("\x1b]4;");
  if (palette_set != std::string::npos) {
    const size_t given_back = output.rfind("\x1b]104\a");
    EXPECT_TRUE(given_back != std::string::npos && given_back > palette_set) << "the PC palette was left set";
  }
}

// A game that runs until told to stop; it prints the marker and where to find it.
inline constexpr std::string_view kLoopingGame =
    "printf SPIEL; echo $$ > game.pid\n"
    "while [ ! -e game.stop ]; do sleep 0.02; done\n"
    "echo done > game.done";

inline pid_t WaitForGamePid(PtySession& session, const TempDir& dir) {
  std::string pid;
  EXPECT_TRUE(PollUntil(
      session,
      [&] {
        pid = ReadFile(dir / "game.pid");
        return pid.ends_with('\n') && ScreenShows(session, kMarker);
      },
      kTimeout));
  return pid.empty() ? -1 : std::stoi(pid);
}

// The password prompt's row, where its dots go, and the background they stand on.
inline constexpr int kPromptRow = menu::kMenuLayout.prompt_row;
inline constexpr int kFirstDotColumn = menu::kMenuLayout.DotColumn(1);
inline constexpr int kLastDotColumn = menu::kMenuLayout.DotColumn(menu::kMenuLayout.most_dots);
inline constexpr char32_t kShade = U'\u2593';

// The highlight bar on `entry`, wherever the grid stands.
inline bool HighlightOn(const PtySession& session, int entry) {
  constexpr int kCyan = 3;  // background 11 shows as cyan
  const Frame frame = FrameOf(session);
  return session.Cell(10 + entry + frame.top, 29 + frame.left).bg == kCyan;
}

// Once typing stops the menu answers: Down moves the bar, Up moves it back. The goal is a second; the
// bound is wider so that a loaded machine cannot fail it, and a freeze (which is for ever) still does.
// The time it took is printed.
inline void ExpectMenuAnswersDown(PtySession& session) {
  constexpr auto kAnswerBound = 3000ms;
  ExpectMenuShown(session);
  ASSERT_TRUE(HighlightOn(session, 1));
  const auto typed = Clock::now();
  session.Type(kDown);
  EXPECT_TRUE(session.WaitFor([&] { return HighlightOn(session, 2); }, kAnswerBound)) << "Down was not answered";
  const auto answered = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - typed);
  testing::Test::RecordProperty("down_answered_ms", std::to_string(answered.count()));
  if (answered > 1000ms) std::cout << "[ answer   ] Down took " << answered.count() << " ms" << std::endl;
  session.Type("\x1b[A");
  EXPECT_TRUE(session.WaitFor([&] { return HighlightOn(session, 1); }, kAnswerBound));
}

// Fixed seeds, so that every run of the tests types the same storms; QUA_STORM_SEED picks another,

}  // namespace tests::robustness

#endif  // TESTS_E2E_ROBUSTNESS_SESSION_H_
