// Leftovers that never keep their pid: a fork-and-exit chain and a fork bomb, each of them ignoring the
// hang-up and opening the terminal by its name after two seconds. The menu runs as a user of its own in
// a pids cgroup of its own, so that nothing of them escapes the test.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/confinement.h"
#include "tests/e2e/menu_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/robustness_session.h"
#include "tests/e2e/temp_dir.h"

namespace tests {
namespace {

using namespace robustness;  // NOLINT: the shared start, files and checks

// When each process of a leftover opens the terminal: long after the menu should be back.
constexpr auto kListenAfter = 2000ms;

struct RunawayCase {
  const char* name;
  const char* kind;  // leftover_maker's first argument
  long pids_max;
  // Runs of the game in one test; a chain that slipped through one clean-up in 16 would outlive one of
  // them with a chance of 1 - (15/16)^64, 98 %.
  int runs;
  int runs_at_the_end;
};

const RunawayCase kRunaways[] = {
    {"chain", "chain", 200, 64, 16},
    {"fork_bomb", "bomb", 600, 4, 3},
};

class RobustRunaway : public testing::TestWithParam<RunawayCase> {
 protected:
  void SetUp() override {
    if (const std::string why = Confinement::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    confinement_.emplace(GetParam().pids_max);
    confinement_->Give(dir_.path());
  }

  // The game: the leftover started, then the game returns at once (or, for the end of the menu, runs on).
  void WriteRunawayGame(bool runs_on) {
    const std::string start = std::string(LEFTOVER_MAKER_PATH) + " " + GetParam().kind + " " +
                              std::to_string(kListenAfter.count()) + " " + dir_ / "heard";
    // A bomb has filled its cgroup before the game goes on: with shell built-ins alone, since no fork
    // succeeds then.
    const std::string until_held =
        std::string_view(GetParam().kind) == "bomb"
            ? "\nwhile read -r key held < " + confinement_->EventsFile() + " && [ \"$held\" = 0 ]; do :; done"
            : "";
    WriteGame(dir_, "printf SPIEL\n" + start + until_held + (runs_on ? "\necho $$ > game.pid; exec sleep 30" : ""));
    confinement_->Give(dir_ / "game.sh");
  }

  PtyOptions ConfinedMenu() { return Recorded(dir_, confinement_->Command(QUASTART_PATH)); }

  // The terminal belongs to the menu's user, as after a login, so that a leftover can open it by name.
  void GiveTerminal(const PtySession& session) { confinement_->Give(session.slave_name()); }

  // Types the password once a leftover that had survived would be listening, into whatever still
  // reads the terminal.
  void TypePasswordWhenLeftoversWouldListen(PtySession& session, Clock::time_point started, bool to_the_menu) {
    std::this_thread::sleep_until(started + kListenAfter + 500ms);
    if (to_the_menu) {
      LeaveWithPassword(session, kPassword);
    } else {
      session.Type(std::string(kPassword) + "\r");
    }
  }

  void ExpectNothingHeard() {
    const std::string heard = ReadFile(dir_ / "heard");
    EXPECT_EQ(heard, "") << "a leftover read the terminal";
  }

  TempDir dir_{kDirPrefix};
  std::optional<Confinement> confinement_;
};

TEST_P(RobustRunaway, IsEndedEveryTimeTheGameReturns) {
  const RunawayCase& c = GetParam();
  WriteRunawayGame(false);
  PtySession session(ConfinedMenu());
  GiveTerminal(session);
  ASSERT_TRUE(AwaitMenu(session));
  Clock::time_point last_start;
  for (int run = 1; run <= c.runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    last_start = Clock::now();
    session.Type("\r");
    ASSERT_TRUE(AwaitRepaintAfter(session, run));
    // The menu is back: nothing but the menu may be left in its cgroup.
    EXPECT_EQ(confinement_->Processes(), std::vector<pid_t>{session.pid()});
    if (std::string_view(c.kind) == "bomb") {
      EXPECT_GT(confinement_->TimesHeld(), 0) << "the bomb never reached its limit";
    }
    if (HasFailure()) break;
  }
  TypePasswordWhenLeftoversWouldListen(session, last_start, true);
  ExpectNothingHeard();
}

TEST_P(RobustRunaway, IsEndedWithTheMenuOnSigterm) {
  const RunawayCase& c = GetParam();
  WriteRunawayGame(true);
  Clock::time_point last_start;
  for (int run = 1; run <= c.runs_at_the_end; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::filesystem::remove(dir_ / "game.pid");
    PtySession session(ConfinedMenu());
    GiveTerminal(session);
    ASSERT_TRUE(AwaitMenu(session));
    last_start = Clock::now();
    session.Type("\r");
    ASSERT_GT(WaitForGamePid(session, dir_), 0);
    ASSERT_TRUE(session.Signal(SIGTERM)) << session.last_error();
    ASSERT_TRUE(session.WaitForExit(kTimeout));
    EXPECT_EQ(session.ExitStatus(), 128 + SIGTERM);
    EXPECT_EQ(confinement_->Processes(), std::vector<pid_t>{}) << "something outlived the menu";
    if (run == c.runs_at_the_end) TypePasswordWhenLeftoversWouldListen(session, last_start, false);
    if (HasFailure()) break;
  }
  ExpectNothingHeard();
}

INSTANTIATE_TEST_SUITE_P(Leftovers, RobustRunaway, testing::ValuesIn(kRunaways), e2e::CaseName<RunawayCase>);

}  // namespace
}  // namespace tests
