// Faults around a command: break keys typed into the game, what it leaves behind, keys hammered
// while commands start and end, and a hang-up while one runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "tests/e2e/menu_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/robustness_session.h"
#include "tests/e2e/temp_dir.h"

namespace tests {
namespace {

using namespace robustness;  // NOLINT: the shared start, files and checks

struct BreakKeyCase {
  const char* name;
  const char* key;
  bool ends_the_game;
};

const BreakKeyCase kBreakKeys[] = {
    {"ctrl_c", "\x03", true},
    {"ctrl_backslash", "\x1c", true},
    {"ctrl_z", "\x1a", false},
};

class RobustBreakKey : public testing::TestWithParam<BreakKeyCase> {};

TEST_P(RobustBreakKey, ActsOnTheGameNeverOnTheMenu) {
  const BreakKeyCase& c = GetParam();
  TempDir dir(kDirPrefix);
  WriteGame(dir, kLoopingGame);
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  session.Type("\r");
  const pid_t game = WaitForGamePid(session, dir);
  ASSERT_GT(game, 0);

  session.Type(c.key);
  if (c.ends_the_game) {
    EXPECT_TRUE(AwaitRepaintAfter(session, 1));
    EXPECT_TRUE(GoneWithin(game, 1000ms));
    EXPECT_FALSE(std::filesystem::exists(dir / "game.done"));
  } else {
    // The menu continues the stopped game at once: a settle pump, then nothing may be stopped.
    session.Pump(200ms);
    for (const char state : GroupStates(game)) EXPECT_NE(state, 'T') << "a process of the game is stopped";
    EXPECT_TRUE(ScreenShows(session, kMarker)) << "the menu came back while the game still ran";
    WriteFile(dir / "game.stop", "");
    EXPECT_TRUE(AwaitRepaintAfter(session, 1));
    EXPECT_TRUE(std::filesystem::exists(dir / "game.done"));
  }
  ASSERT_FALSE(session.ExitStatus());
  const std::optional<ProcessStat> menu = ReadProcessStat(session.pid());
  ASSERT_TRUE(menu);
  EXPECT_NE(menu->state, 'T');
  LeaveWithPassword(session, kPassword);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

INSTANTIATE_TEST_SUITE_P(TypedIntoTheGame, RobustBreakKey, testing::ValuesIn(kBreakKeys),
                         [](const testing::TestParamInfo<BreakKeyCase>& case_info) { return case_info.param.name; });

struct ChildLeftCase {
  const char* name;
  const char* script;
  bool settings_changed;  // the script saved the settings it left in child_stty
};

const ChildLeftCase kChildLeft[] = {
    {"killed_by_sigkill", "printf SPIEL; kill -9 $$", false},
    {"raw_mode", "stty raw -echo; stty -g > child_stty; printf SPIEL", true},
    {"cursor_hidden", "printf 'SPIEL\\033[?25l'", false},
    {"red_background", "printf '\\033[41;33mSPIEL'", false},
    {"everything_at_once", "stty raw -echo; stty -g > child_stty; printf '\\033[?25l\\033[44mSPIEL\\033[2J'", true},
    {"new_break_settings", "stty -echoctl intr ^X susp ^Y; stty -g > child_stty; printf SPIEL", true},
};

class RobustChildLeft : public testing::TestWithParam<ChildLeftCase> {};

TEST_P(RobustChildLeft, MenuPaintsAndGivesBackTheSettingsInForce) {
  const ChildLeftCase& c = GetParam();
  TempDir dir(kDirPrefix);
  WriteGame(dir, c.script);
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  session.Type("\r");
  EXPECT_TRUE(AwaitRepaintAfter(session, 1));
  ExpectMenuShown(session);

  // The menu still works: the highlight goes down and up again.
  session.Type(kDown);
  EXPECT_TRUE(session.WaitFor([&] { return session.Cell(12, 35).bg == 3 && session.Cell(11, 35).bg == 7; }, kTimeout));
  session.Type("\x1b[A");
  EXPECT_TRUE(AwaitMenu(session));
  const std::string before = SttyBefore(dir);
  LeaveWithPassword(session, kPassword);
  const std::string expected = c.settings_changed ? Trimmed(ReadFile(dir / "child_stty")) : before;
  if (c.settings_changed) {
    EXPECT_NE(expected, before);
  }
  ExpectTerminalGivenBack(session, expected);
}

INSTANTIATE_TEST_SUITE_P(AfterTheCommand, RobustChildLeft, testing::ValuesIn(kChildLeft),
                         [](const testing::TestParamInfo<ChildLeftCase>& case_info) { return case_info.param.name; });

// A process of its own that keeps typing into the terminal while the test reads the screen, so
// that keys arrive at every moment, also in the microseconds around a command's start and end.
class Hammer {
 public:
  Hammer(int master_fd, std::string_view keys, std::chrono::microseconds pause) : pid_(fork()) {
    if (pid_ != 0) return;
    const timespec interval{0, static_cast<long>(pause.count()) * 1000};
    for (;;) {  // until killed; only async-signal-safe calls after the fork
      [[maybe_unused]] const ssize_t written = write(master_fd, keys.data(), keys.size());
      nanosleep(&interval, nullptr);
    }
  }
  ~Hammer() { Stop(); }
  Hammer(const Hammer&) = delete;
  Hammer& operator=(const Hammer&) = delete;

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

TEST(RobustBreakKeys, HammeredWhileCommandsStartAndEndNeverEndTheMenu) {
  TempDir dir(kDirPrefix);
  WriteFile(dir / kLaunchFile, LaunchLines("true", kPassword, "true"));
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  {
    // Enter runs the game again and again; the break keys land in the raw menu, in the game, and
    // in between, where the terminal has the user's settings.
    Hammer hammer(session.master_fd(), "\r\x03\x1c\x1a", std::chrono::microseconds(40));
    session.Pump(2000ms);
    hammer.Stop();
  }
  PumpUntilQuiet(session, 300ms);
  ASSERT_FALSE(session.ExitStatus()) << "the menu ended with status " << *session.ExitStatus();
  const size_t commands = Occurrences(session.Output(), "\x1b[6n") - 1;
  std::cout << "[ hammer   ] " << commands << " commands run under the break keys" << std::endl;
  EXPECT_GT(commands, 100u);
  ExpectMenuShown(session);
  LeaveWithPassword(session, kPassword);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

enum class HangUp { kSignal, kMasterClosed };

class RobustHangUp : public testing::TestWithParam<HangUp> {};

TEST_P(RobustHangUp, WhileACommandRunsEndsMenuAndCommand) {
  TempDir dir(kDirPrefix);
  WriteGame(dir, "printf SPIEL; echo $$ > game.pid; exec sleep 30");
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  session.Type("\r");
  const pid_t game = WaitForGamePid(session, dir);
  ASSERT_GT(game, 0);

  if (GetParam() == HangUp::kSignal) {
    ASSERT_TRUE(session.Signal(SIGHUP)) << session.last_error();
  } else {
    // The terminal goes away: the master's descriptor is replaced by /dev/null, which closes it.
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(null_fd, 0);
    ASSERT_EQ(dup2(null_fd, session.master_fd()), session.master_fd());
    close(null_fd);
  }
  ASSERT_TRUE(session.WaitForExit(1000ms)) << "the menu did not end within a second";
  EXPECT_EQ(session.ExitStatus(), 128 + SIGHUP);
  EXPECT_TRUE(ProcessGone(session.pid()));
  EXPECT_TRUE(GoneWithin(game, 1000ms)) << "the game outlived the hang-up";
}

INSTANTIATE_TEST_SUITE_P(Both, RobustHangUp, testing::Values(HangUp::kSignal, HangUp::kMasterClosed),
                         [](const testing::TestParamInfo<HangUp>& case_info) {
                           return case_info.param == HangUp::kSignal ? "sighup" : "master_closed";
                         });

}  // namespace
}  // namespace tests
