// The terminal and the standard streams in odd states: closed descriptors, bytes that are no keys at
// the password prompt, a huge reported size, and the menu stopped and continued.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>

#include "console/vt/renderer.h"
#include "tests/e2e/menu_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/robustness_session.h"
#include "tests/e2e/temp_dir.h"

namespace tests {
namespace {

using namespace robustness;  // NOLINT: the shared start, files and checks

struct ClosedCase {
  const char* name;
  const char* redirections;  // for the shell that starts the menu
  bool menu_runs;            // a terminal to read keys from is left
  const char* game_fds;      // what the game finds on 0, 1 and 2: t the terminal, n /dev/null
};

const ClosedCase kClosed[] = {
    {"stdin", "<&-", false, ""},
    {"stdout", ">&-", true, "tnt"},
    {"stderr", "2>&-", true, "ttn"},
    {"all_three", "<&- >&- 2>&-", false, ""},
};

class RobustClosedDescriptors : public testing::TestWithParam<ClosedCase> {};

TEST_P(RobustClosedDescriptors, MenuWorksOrEndsCleanlyNeverOnAKey) {
  const ClosedCase& c = GetParam();
  TempDir dir(kDirPrefix);
  // The marker goes to the terminal itself, which one of the three descriptors may not be.
  WriteGame(dir,
            "for fd in 0 1 2; do link=$(readlink /proc/$$/fd/$fd); echo \"$link\" >> fds.new; done; mv fds.new fds; "
            "printf " +
                std::string(kMarker) + " >/dev/tty");
  PtyOptions options = Recorded(dir, {"/bin/sh", "-c", std::string("exec \"$0\" ") + c.redirections, QUASTART_PATH});
  PtySession session(options);
  if (!c.menu_runs) {
    // Nothing to read keys from: the end of its standard input, status 0, the settings as they were.
    // (The pseudo-terminal may lose the last output of a program that ends this fast, so only the
    // settings are compared.)
    ASSERT_TRUE(session.WaitForExit(kTimeout));
    EXPECT_EQ(session.ExitStatus(), 0);
    EXPECT_EQ(session.SttyG(), SttyBefore(dir));
    return;
  }
  ASSERT_TRUE(AwaitMenu(session));
  session.Type("\r");
  ASSERT_TRUE(PollUntil(
      session, [&] { return std::filesystem::exists(dir / "fds"); }, kTimeout));
  ASSERT_TRUE(AwaitRepaintAfter(session, 1));
  std::istringstream fds(ReadFile(dir / "fds"));
  std::string found;
  for (std::string line; std::getline(fds, line);)
    found += line == "/dev/null" ? 'n' : line == session.slave_name() ? 't' : '?';
  EXPECT_EQ(found, c.game_fds);
  EXPECT_FALSE(session.ExitStatus());
  LeaveWithPassword(session, kPassword);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

INSTANTIATE_TEST_SUITE_P(Closed, RobustClosedDescriptors, testing::ValuesIn(kClosed),
                         [](const testing::TestParamInfo<ClosedCase>& case_info) { return case_info.param.name; });

// What terminals send that is no key: replies to a game's queries arriving after it ended, a clipboard,
// mouse reports, 8-bit controls. None may leave a dot or end the prompt.
TEST(RobustPrompt, DropsStringsMouseReportsAndControlsWholeAndTakesEveryEnter) {
  const std::string_view no_keys[] = {
      "\x1b]11;rgb:0000/0000/0000\x1b\\",
      "\x1b]52;c;"
      "SGVpbWxpY2g=\a",
      "\x1bP>|xterm(379)\x1b\\",
      "\x1bP1$r0m\x1b\\",
      "\x1b_Gi=31;OK\x1b\\",
      "\x1b^geheim\x1b\\",
      "\x1bX1 Text\x1b\\",
      "\x1b[M \xc3\x80!",
      "\x1b[M \xff!",
      "\x1b[<0;120;5M",
      "\x1b[32;120;5M",
      "\x9b"
      "1;5A",
      "\x9d"
      "0;Titel\a",
      "\xc2\x9b"
      "A",
      "\xc2\x9d"
      "0;t\xc2\x9c",
  };
  TempDir dir(kDirPrefix);
  WriteGame(dir, "printf " + std::string(kMarker) + "; : > game.ran");
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  ASSERT_TRUE(OpenPasswordPrompt(session));
  for (const std::string_view bytes : no_keys) {
    session.Type(bytes);
    session.Pump(50ms);
  }
  PumpUntilQuiet(session, 200ms);
  EXPECT_TRUE(PasswordPromptShown(session.screen())) << "the prompt ended";
  EXPECT_EQ(session.Cell(kPromptRow, kFirstDotColumn).glyph, kShade) << "a dot appeared";
  // Keypad Enter in application keypad mode ends the prompt, kitty's Enter chooses an entry.
  session.Type("\x1bOM");
  ASSERT_TRUE(session.WaitFor([&] { return !PasswordPromptShown(session.screen()) && MenuShown(session); }, kTimeout));
  session.Type("\x1b[13u");
  EXPECT_TRUE(PollUntil(
      session, [&] { return std::filesystem::exists(dir / "game.ran"); }, kTimeout));
  // Keys typed before the menu has the terminal back are discarded with the game's type-ahead.
  ASSERT_TRUE(AwaitRepaintAfter(session, 1));
  LeaveWithPassword(session, kPassword);
}

// A broken emulator's size: bounded memory and output, the menu drawn for the bound, the exit clean.
TEST(RobustHugeTerminal, CountsAsTheBoundAndTheMenuWorks) {
  TempDir dir(kDirPrefix);
  WriteFile(dir / kLaunchFile, LaunchLines("true", kPassword, "true"));
  PtyOptions options = RecordedMenu(dir);
  options.rows = console::Renderer::kMaxRows;  // the bound, so that libvterm shows what the menu draws
  options.cols = console::Renderer::kMaxColumns;
  PtySession session(options);
  ASSERT_TRUE(AwaitMenu(session));
  const size_t before = session.Output().size();
  ASSERT_TRUE(session.ReportSize(65535, 65535)) << session.last_error();
  PumpUntilQuiet(session, 300ms);
  ExpectMenuShown(session);
  EXPECT_LT(session.Output().size() - before, 100000u);
  const std::string status = ReadFile("/proc/" + std::to_string(session.pid()) + "/status");
  const size_t peak = status.find("VmHWM:");
  ASSERT_NE(peak, std::string::npos);
  EXPECT_LT(std::stoul(status.substr(peak + 6)), 256u * 1024) << "kB at peak";
  LeaveWithPassword(session, kPassword);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

// Stopped from outside and continued: the menu draws itself again, in raw mode again, and still gives the
// user's own settings back at the end, not the raw ones it found after the stop.
TEST(RobustStop, StoppedAndContinuedMenuRedrawsAndGivesTheSettingsBack) {
  TempDir dir(kDirPrefix);
  WriteFile(dir / kLaunchFile, LaunchLines("true", kPassword, "true"));
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  ASSERT_TRUE(session.Signal(SIGSTOP)) << session.last_error();
  ASSERT_TRUE(PollUntil(session, [&] { return ReadProcessStat(session.pid()).value_or(ProcessStat{}).state == 'T'; }));
  const size_t before = session.Output().size();
  ASSERT_TRUE(session.Signal(SIGCONT)) << session.last_error();
  ASSERT_TRUE(session.WaitFor([&] { return session.Output().size() > before && MenuShown(session); }, kTimeout));
  ASSERT_NO_FATAL_FAILURE(ExpectMenuAnswersDown(session));
  LeaveWithPassword(session, kPassword);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

}  // namespace
}  // namespace tests
