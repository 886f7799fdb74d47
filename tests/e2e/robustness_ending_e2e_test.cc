// Every way a program ends gives the terminal back as it was, crashes included.
#include <gtest/gtest.h>
#include <signal.h>

#include <deque>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/e2e/menu_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/robustness_session.h"
#include "tests/e2e/temp_dir.h"

namespace tests {
namespace {

using namespace robustness;  // NOLINT: the shared start, files and checks

enum class Way { kExitPassword, kKeyPrompt, kInputEnd, kSignal, kCrash };

struct EndingCase {
  const char* name;
  const char* program;
  const char* argument;  // nullptr: none
  Way way;
  int signal;  // for kSignal
  int status;
};

const EndingCase kEndings[] = {
    {"quastart_password", QUASTART_PATH, nullptr, Way::kExitPassword, 0, 0},
    {"quastart_error_after_key_prompt", QUASTART_PATH, nullptr, Way::kKeyPrompt, 0, 0},
    {"quastart_end_of_redirected_input", QUASTART_PATH, nullptr, Way::kInputEnd, 0, 0},
    {"quastart_sigterm", QUASTART_PATH, nullptr, Way::kSignal, SIGTERM, 128 + SIGTERM},
    {"quastart_sighup", QUASTART_PATH, nullptr, Way::kSignal, SIGHUP, 128 + SIGHUP},
    {"quastart_sigquit", QUASTART_PATH, nullptr, Way::kSignal, SIGQUIT, 128 + SIGQUIT},
    {"quastart_sigint", QUASTART_PATH, nullptr, Way::kSignal, SIGINT, 128 + SIGINT},
    {"quafinal_sigterm", QUAFINAL_PATH, nullptr, Way::kSignal, SIGTERM, 128 + SIGTERM},
    {"quafinal_sighup", QUAFINAL_PATH, nullptr, Way::kSignal, SIGHUP, 128 + SIGHUP},
    {"quafinal_sigquit", QUAFINAL_PATH, nullptr, Way::kSignal, SIGQUIT, 128 + SIGQUIT},
    {"quafinal_sigint", QUAFINAL_PATH, nullptr, Way::kSignal, SIGINT, 128 + SIGINT},
    {"crash_null_write", CRASH_ON_PURPOSE_PATH, "segv", Way::kCrash, 0, 128 + SIGSEGV},
    {"crash_abort", CRASH_ON_PURPOSE_PATH, "abort", Way::kCrash, 0, 128 + SIGABRT},
    {"crash_stack_overflow", CRASH_ON_PURPOSE_PATH, "stack", Way::kCrash, 0, 255},
};

// Each way out on a terminal whose palette the programs leave alone, and on one where they set it.
class RobustEnding : public testing::TestWithParam<std::tuple<EndingCase, const char*>> {};

TEST_P(RobustEnding, TerminalIsGivenBackAsItWas) {
  const EndingCase& c = std::get<0>(GetParam());
  const std::string term = std::get<1>(GetParam());
  TempDir dir(kDirPrefix);
  if (c.way != Way::kKeyPrompt) WriteFile(dir / kLaunchFile, LaunchLines("true", kPassword, "true"));
  std::vector<std::string> command = {c.program};
  if (c.argument != nullptr) command.emplace_back(c.argument);
  PtyOptions options = Recorded(dir, command, {"TERM=" + term});
  if (c.way == Way::kInputEnd) {
    options.stdin_is_pty = false;
    options.stdin_file = dir / "keys";
    WriteFile(options.stdin_file, std::string(kDown) + "\r");
  }
  PtySession session(options);
  const bool menu = std::string_view(c.program) == QUASTART_PATH;
  // Taken over: the menu painted, or the terminal out of the settings it had before; the palette set
  // where there is one to set.
  const auto taken_over = [&] {
    if (term == "xterm" && session.Output().find("\x1b]4;") == std::string::npos) return false;
    if (menu) return MenuShown(session);
    return !session.Output().empty() && session.SttyG() != SttyBefore(dir);
  };

  switch (c.way) {
    case Way::kExitPassword:
      ASSERT_TRUE(session.WaitFor(taken_over, kTimeout));
      LeaveWithPassword(session, kPassword);
      break;
    case Way::kKeyPrompt:
      ASSERT_TRUE(session.WaitFor(taken_over, kTimeout));
      session.Type("\r");
      ASSERT_TRUE(session.WaitForText(13, 1, U"Datei nicht gefunden in Modul QUASTART", kTimeout));
      ASSERT_TRUE(session.WaitForText(15, 1, U"Beliebige Taste zum Fortsetzen dr\u00fccken", kTimeout));
      ASSERT_TRUE(AnswerKeyPrompt(session));
      break;
    case Way::kSignal:
      ASSERT_TRUE(session.WaitFor(taken_over, kTimeout));
      ASSERT_TRUE(session.Signal(c.signal)) << session.last_error();
      ASSERT_TRUE(session.WaitForExit(kTimeout));
      break;
    case Way::kInputEnd:
    case Way::kCrash:
      ASSERT_TRUE(session.WaitForExit(kTimeout));
      break;
  }
  EXPECT_EQ(session.ExitStatus(), c.status);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
  if (term == "xterm") {
    EXPECT_NE(session.Output().find("\x1b]4;"), std::string::npos) << "no PC palette set";
  }
}

std::string EndingName(const testing::TestParamInfo<std::tuple<EndingCase, const char*>>& case_info) {
  const std::string term = std::get<1>(case_info.param);
  return std::string(std::get<0>(case_info.param).name) + (term == "xterm" ? "_16_colours" : "");
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, RobustEnding,
                         testing::Combine(testing::ValuesIn(kEndings), testing::Values("xterm-256color", "xterm")),
                         EndingName);

// Every other signal whose default action ends a process, for both programs, on a terminal whose
// palette they set: each gives the terminal back and ends by its signal.
std::vector<EndingCase> SignalEndings() {
  struct NamedSignal {
    const char* name;
    int sig;
  };
  const NamedSignal signals[] = {
      {"sigusr1", SIGUSR1},   {"sigusr2", SIGUSR2},   {"sigalrm", SIGALRM}, {"sigvtalrm", SIGVTALRM},
      {"sigprof", SIGPROF},   {"sigxcpu", SIGXCPU},   {"sigxfsz", SIGXFSZ}, {"sigio", SIGIO},
      {"sigpwr", SIGPWR},     {"sigsys", SIGSYS},     {"sigtrap", SIGTRAP}, {"sigstkflt", SIGSTKFLT},
      {"sigrtmin", SIGRTMIN}, {"sigrtmax", SIGRTMAX},
  };
  static std::deque<std::string> names;  // the cases keep pointers to them
  std::vector<EndingCase> cases;
  for (const auto& [program, prefix] : {std::pair{QUASTART_PATH, "quastart_"}, std::pair{QUAFINAL_PATH, "quafinal_"}}) {
    for (const NamedSignal& signal : signals) {
      names.push_back(prefix + std::string(signal.name));
      cases.push_back({names.back().c_str(), program, nullptr, Way::kSignal, signal.sig, 128 + signal.sig});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EverySignal, RobustEnding,
                         testing::Combine(testing::ValuesIn(SignalEndings()), testing::Values("xterm")), EndingName);

constexpr std::string_view kStackReport =
    "\r\nLaufzeitfehler R6000\r\n- Stapel\xC3\xBC"
    "berlauf\r\n";

TEST(RobustCrash, StackOverflowReportsR6000OnTheTerminal) {
  TempDir dir(kDirPrefix);
  PtySession session(Recorded(dir, {CRASH_ON_PURPOSE_PATH, "stack"}));
  ASSERT_TRUE(session.WaitForExit(kTimeout));
  EXPECT_EQ(session.ExitStatus(), 255);
  // The report follows the painted screen, each of its lines from column 1.
  int report_row = 0;
  for (int row = 1; row < session.screen().rows() && report_row == 0; ++row) {
    if (session.RowUtf8(row).starts_with("Laufzeitfehler R6000 ")) report_row = row;
  }
  ASSERT_NE(report_row, 0) << "no R6000 report on the screen";
  EXPECT_TRUE(session.RowUtf8(report_row + 1)
                  .starts_with("- Stapel\xC3\xBC"
                               "berlauf "));
  EXPECT_TRUE(ScreenShows(session, "Absturz mit Absicht"));
}

// An exception nobody raised on purpose (from the standard library) ends through the same report as
// every fatal error, never through std::terminate.
TEST(RobustCrash, LibraryExceptionIsReportedAsAnInternalError) {
  TempDir dir(kDirPrefix);
  PtySession session(Recorded(dir, {CRASH_ON_PURPOSE_PATH, "exception"}));
  ASSERT_TRUE(session.WaitFor([&] { return ScreenShows(session, "Beliebige Taste zum Fortsetzen"); }, kTimeout));
  EXPECT_TRUE(ScreenShows(session, "Interner Fehler in Modul QUASTART an Adresse "));
  ASSERT_TRUE(AnswerKeyPrompt(session));
  EXPECT_EQ(session.ExitStatus(), 0);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

TEST(RobustCrash, StackOverflowReportGoesToRedirectedOutputExactly) {
  TempDir dir(kDirPrefix);
  PtyOptions options = Recorded(dir, {CRASH_ON_PURPOSE_PATH, "stack"});
  options.stdout_is_pty = false;
  options.stdout_file = dir / "report";
  PtySession session(options);
  ASSERT_TRUE(session.WaitForExit(kTimeout));
  EXPECT_EQ(session.ExitStatus(), 255);
  EXPECT_EQ(ReadFile(options.stdout_file), kStackReport);
  // The screen was still the terminal, and is given back.
  EXPECT_TRUE(ScreenShows(session, "Absturz mit Absicht"));
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

}  // namespace
}  // namespace tests
