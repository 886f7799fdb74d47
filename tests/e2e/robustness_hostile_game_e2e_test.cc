// Hostile games: a game that stops itself, and what a game leaves running after it returns.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/e2e/menu_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/robustness_session.h"
#include "tests/e2e/temp_dir.h"

namespace tests {
namespace {

using namespace robustness;  // NOLINT: the shared start, files and checks

struct StoppedGameCase {
  const char* name;
  const char* script;
  const char* key;  // typed once the game runs; nullptr: none
};

// However a process of the game stops, the kiosk has nobody who could continue it but the menu.
const StoppedGameCase kStoppedGames[] = {
    {"stops_itself", "printf SPIEL; kill -STOP $$; echo done > game.done", nullptr},
    {"its_child_stops_itself", "printf SPIEL; sh -c 'kill -STOP $$'; echo done > game.done", nullptr},
    {"its_ctrl_z_handler_stops_it",
     "trap 'kill -STOP $$' TSTP; printf SPIEL; echo $$ > game.pid\n"
     "while [ ! -e game.stop ]; do sleep 0.02; done; echo done > game.done",
     "\x1a"},
};

class RobustStoppedGame : public testing::TestWithParam<StoppedGameCase> {};

TEST_P(RobustStoppedGame, IsContinuedAndTheMenuComesBack) {
  const StoppedGameCase& c = GetParam();
  TempDir dir(kDirPrefix);
  WriteGame(dir, c.script);
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  session.Type("\r");
  if (c.key != nullptr) {
    ASSERT_GT(WaitForGamePid(session, dir), 0);
    session.Type(c.key);
    session.Pump(500ms);
    WriteFile(dir / "game.stop", "");
  }
  EXPECT_TRUE(AwaitRepaintAfter(session, 1));
  EXPECT_TRUE(std::filesystem::exists(dir / "game.done"));
  LeaveWithPassword(session, kPassword);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

INSTANTIATE_TEST_SUITE_P(Games, RobustStoppedGame, testing::ValuesIn(kStoppedGames),
                         [](const testing::TestParamInfo<StoppedGameCase>& case_info) { return case_info.param.name; });

// Whatever the game leaves is ended when it returns, before the menu is back: a process that still
// reads the terminal, or one that opens it again by its name later, would read the password.
struct LeftoverCase {
  const char* name;
  const char* leaves;  // a line of the game that leaves the process, which writes its pid to left.pid
};

const LeftoverCase kLeftovers[] = {
    {"holding_the_terminal", "setsid sh -c 'echo $$ > left.pid; exec cat > heard' <&0 &"},
    {"let_go_of_the_terminal", "setsid sh -c 'echo $$ > left.pid; exec sleep 30' </dev/null >/dev/null 2>&1 &"},
    {"opening_the_terminal_again_by_name_after_a_second",
     "setsid sh -c 'echo $$ > left.pid; exec 0<&- 1>&- 2>&-; sleep 1; exec cat \"$0\" > heard' \"$(tty)\" &"},
    {"background_job_holding_nothing", "sleep 30 </dev/null >/dev/null 2>&1 & echo $! > left.pid"},
    {"ignoring_the_hang_up",
     "setsid sh -c 'trap \"\" HUP; echo $$ > left.pid; exec sleep 30' </dev/null >/dev/null 2>&1 &"},
};

class RobustLeftover : public testing::TestWithParam<LeftoverCase> {};

TEST_P(RobustLeftover, IsEndedWhenTheGameReturnsAndHearsNoPassword) {
  TempDir dir(kDirPrefix);
  WriteGame(dir, std::string("printf SPIEL\n") + GetParam().leaves + "\nwhile [ ! -s left.pid ]; do sleep 0.01; done");
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  session.Type("\r");
  ASSERT_TRUE(AwaitRepaintAfter(session, 1));
  const pid_t left = std::stoi(ReadFile(dir / "left.pid"));
  EXPECT_TRUE(ProcessGone(left)) << "the leftover outlived the game";
  if (!ProcessGone(left)) kill(left, SIGKILL);
  LeaveWithPassword(session, kPassword);
  EXPECT_EQ(PieceOfSecretIn(ReadFile(dir / "heard"), kPassword), std::nullopt);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

INSTANTIATE_TEST_SUITE_P(Games, RobustLeftover, testing::ValuesIn(kLeftovers),
                         [](const testing::TestParamInfo<LeftoverCase>& case_info) { return case_info.param.name; });

// A signal that ends the menu while the game runs ends what the game left, too; a crash signal sent
// from outside as well.
class RobustLeftoverAtTheEnd : public testing::TestWithParam<int> {};

TEST_P(RobustLeftoverAtTheEnd, IsEndedWithTheMenu) {
  TempDir dir(kDirPrefix);
  WriteGame(dir,
            "printf SPIEL\n"
            "setsid sh -c 'echo $$ > left.pid; exec sleep 30' </dev/null >/dev/null 2>&1 &\n"
            "while [ ! -s left.pid ]; do sleep 0.01; done; echo $$ > game.pid; exec sleep 30");
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  session.Type("\r");
  const pid_t game = WaitForGamePid(session, dir);
  ASSERT_GT(game, 0);
  const pid_t left = std::stoi(ReadFile(dir / "left.pid"));
  ASSERT_TRUE(session.Signal(GetParam())) << session.last_error();
  ASSERT_TRUE(session.WaitForExit(kTimeout));
  EXPECT_EQ(session.ExitStatus(), 128 + GetParam());
  EXPECT_TRUE(ProcessGone(game)) << "the game outlived the menu";
  EXPECT_TRUE(ProcessGone(left)) << "the leftover outlived the menu";
  if (!ProcessGone(left)) kill(left, SIGKILL);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

INSTANTIATE_TEST_SUITE_P(Signals, RobustLeftoverAtTheEnd, testing::Values(SIGTERM, SIGHUP, SIGUSR1, SIGSEGV, SIGABRT),
                         [](const testing::TestParamInfo<int>& case_info) {
                           return std::string(sigabbrev_np(case_info.param));
                         });

}  // namespace
}  // namespace tests
