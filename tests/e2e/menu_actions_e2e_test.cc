// The menu's actions on the real quastart: commands run, the password exit and the end command.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "menu/menu_actions.h"
#include "menu/menu_layout.h"
#include "tests/e2e/e2e_driver.h"
#include "tests/e2e/menu_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/temp_dir.h"

namespace tests {
namespace {

using namespace e2e;  // NOLINT: the shared driver

// How long "nothing happens" is watched for.
constexpr auto kNothingHappens = 300ms;

constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kCtrlC = "\x03";
constexpr std::string_view kCtrlZ = "\x1a";
// What the recording interpreter prints on the screen each time it runs a command.
constexpr std::string_view kRunMarker = "run>";
constexpr std::string_view kIllegalCall = "Unzul\u00e4ssiger Funktionsaufruf";
constexpr std::string_view kKeyPrompt = "Beliebige Taste zum Fortsetzen dr\u00fccken";
constexpr int kPromptRow = menu::kMenuLayout.prompt_row;
constexpr int kPromptColumn = menu::kMenuLayout.PromptColumn();
constexpr int kFirstDotColumn = menu::kMenuLayout.DotColumn(1);
constexpr int kCyan = 3;  // the highlight background 11 shows as cyan
constexpr int kLightGrey = 7;
constexpr int kBlack = 0;

struct Script {
  const char* name;
  const char* body;
};
// Commands run with the menu's directory (the test's) as their own, so relative names land there.
constexpr std::array<Script, 4> kScripts = {{
    // Stands in for the interpreter: logs its arguments, disturbs the screen, then runs them.
    {"comspec",
     "printf '[%s]' \"$@\" >>log; echo >>log\n"
     "printf '\\033[2J\\033[Hrun>'\nexec /bin/sh \"$@\"\n"},
    {"mark", "echo \"mark($*)\" >>log\n"},
    // A game that runs until the test lets it go.
    {"hold", ": >started\nuntil [ -e go ]; do sleep 0.02; done\necho done >>log\n"},
    // A game with a child of its own; it notes each time it is continued.
    {"family",
     "trap 'echo cont >>log' CONT\nsleep 30 &\necho $$ $! >pids.new && mv pids.new pids\n"
     "until [ -e go ]; do sleep 0.02; done\nkill $!\necho done >>log\n"},
}};

std::string Repeat(char c, int count) { return std::string(static_cast<size_t>(count), c); }

std::string NameOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

class MenuActions : public testing::Test {
 protected:
  void SetUp() override {
    for (const Script& script : kScripts) {
      WriteFile(script.name, std::string("#!/bin/sh\n") + script.body, 0755);
    }
  }
  void WriteFile(const std::string& name, const std::string& content, mode_t mode = 0644) {
    dir_.Write(name, content);
    ASSERT_EQ(chmod((dir_ / name).c_str(), mode), 0);
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
  // The lines end in CR LF, as the launch file's reader wants them.
  void WriteLaunchFile(const std::string& game, const std::string& password, const std::string& end = "mark end") {
    WriteFile("quamenu.dat", game + "\r\n" + password + "\r\n" + end + "\r\n");
  }
  std::string RecordingInterpreter() const { return "COMSPEC=" + (dir_ / "comspec"); }

  std::vector<std::string> Environment(const std::vector<std::string>& overrides) const {
    const char* path = std::getenv("PATH");
    std::vector<std::string> env =
        EnvironmentWith(TerminalEnvironment("xterm-256color"),
                        {"PATH=" + dir_.path() + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
    return EnvironmentWith(env, overrides);
  }

  // Starts quastart, noting the terminal settings just before, and waits for its first paint.
  PtySession& Start(const std::vector<std::string>& env_overrides = {}) {
    PtyOptions options;
    options.argv = {"/bin/sh", "-c", "stty -g >stty.before && exec \"$0\"", QUASTART_PATH};
    options.env = Environment(env_overrides);
    options.cwd = dir_.path();
    session_.emplace(options);
    TakeMenuPicture();
    return *session_;
  }

  // Starts quastart as a foreground job of an interactive shell, where Ctrl+Z is not dropped.
  PtySession& StartFromShell(const std::vector<std::string>& env_overrides) {
    PtyOptions options;
    options.argv = {"/bin/sh", "-i"};
    options.env = EnvironmentWith(Environment(env_overrides), {"PS1=shell> ", "ENV"});
    options.cwd = dir_.path();
    session_.emplace(options);
    EXPECT_TRUE(ScreenShowsWithin("shell> ")) << ScreenDump();
    session_->Type(std::string(QUASTART_PATH) + "\r");
    TakeMenuPicture();
    return *session_;
  }

  // The first paint, as the screen table wants it.
  void TakeMenuPicture() { ASSERT_TRUE(menu_session::AwaitMenu(*session_)) << ScreenDump(); }
  bool MenuShown() const { return menu_session::MenuShown(*session_); }
  // A repaint after `runs` commands through the recording interpreter, each of which cleared the screen.
  bool WaitForRepaint(size_t runs) {
    return session_->WaitFor([&] { return Occurrences(session_->Output(), kRunMarker) == runs && MenuShown(); },
                             kTimeout);
  }

  bool ScreenShows(std::string_view utf8) const { return e2e::ScreenShows(*session_, utf8); }
  bool ScreenShowsWithin(std::string_view utf8) {
    return session_->WaitFor([&] { return ScreenShows(utf8); }, kTimeout);
  }
  bool WaitForFile(const std::string& name, std::string_view holding = "") {
    return PollUntil(*session_, [&] { return Exists(name) && dir_.Read(name).find(holding) != std::string::npos; });
  }
  std::string ScreenDump() const {
    std::string dump = "\nscreen:\n";
    for (int row = 1; row <= 25; ++row) dump += session_->RowUtf8(row) + "\n";
    return dump;
  }

  void Choose(int entry) {
    std::string keys;
    for (int i = 1; i < entry; ++i) keys += kDown;
    session_->Type(keys + "\r");
  }

  // Error 5's report, then its key prompt; keys typed just as the prompt appears are flushed, so
  // the key is typed again until the program ends.
  void ExpectIllegalCallReport() {
    EXPECT_TRUE(ScreenShowsWithin(kIllegalCall));
    ASSERT_TRUE(ScreenShowsWithin(kKeyPrompt));
    for (int tries = 0; tries < 20 && !session_->ExitStatus(); ++tries) {
      session_->Type(" ");
      session_->WaitForExit(250ms);
    }
    ASSERT_TRUE(session_->WaitForExit(kTimeout));
    EXPECT_EQ(session_->ExitStatus(), 0);
  }

  // The normal end: a blank black screen, the cursor shown at the top left, the settings given back.
  void ExpectLeftToTheSystem() {
    ASSERT_TRUE(session_->WaitForExit(kTimeout));
    EXPECT_EQ(session_->ExitStatus(), 0);
    int wrong_cells = 0;
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        const CellView cell = session_->Cell(row, col);
        if (cell.glyph != U' ' || cell.bg != kBlack) ++wrong_cells;
      }
    }
    EXPECT_EQ(wrong_cells, 0) << "cells not blank on black";
    const CursorView cursor = session_->GetCursor();
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.row, 1);
    EXPECT_EQ(cursor.col, 1);
    std::string before = dir_.Read("stty.before");
    if (!before.empty() && before.back() == '\n') before.pop_back();
    EXPECT_EQ(session_->SttyG(), before);
  }

  // Declared first, so that the session has ended when the folder goes.
  TempDir dir_{"menu_actions"};
  std::optional<PtySession> session_;
};

// ---------------------------------------------------------------------------------------------

struct RunCase {
  const char* name;
  std::string game;
  size_t runs;      // commands the interpreter was started for
  std::string log;  // the interpreter's arguments and what the commands did, in order
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class GameLine : public MenuActions, public testing::WithParamInterface<RunCase> {};

TEST_P(GameLine, SplitsAtTheFirstBlankAndRepaints) {
  const RunCase& c = GetParam();
  WriteLaunchFile(c.game, "geheim");
  PtySession& session = Start({RecordingInterpreter()});
  Choose(1);
  EXPECT_TRUE(WaitForFile("log", c.log)) << dir_.Read("log");
  EXPECT_TRUE(WaitForRepaint(c.runs));
  session.Pump(kNothingHappens);
  EXPECT_EQ(dir_.Read("log"), c.log);
  EXPECT_TRUE(MenuShown());
  EXPECT_EQ(session.ExitStatus(), std::nullopt);
}

const RunCase kRunCases[] = {
    {"OneWord", "mark", 1, "[-c][mark]\nmark()\n"},
    {"ThreeWords", "mark mark x", 2, "[-c][mark ]\nmark()\n[-c][mark x]\nmark(x)\n"},
    {"LeadingBlank", " mark x", 2, "[-c][ ]\n[-c][mark x]\nmark(x)\n"},
    {"TrailingBlankOnly", "mark ", 1, "[-c][mark ]\nmark()\n"},
    {"OnlyTheFirstBlankSplits", "mark mark  x y", 2, "[-c][mark ]\nmark()\n[-c][mark  x y]\nmark(x y)\n"},
    {"LongestLine", "mark||" + Repeat('x', 118), 1, "[-c][mark||" + Repeat('x', 118) + "]\nmark()\n"},
    // Code page 437 in the file, UTF-8 for the interpreter.
    {"Cp437Letters", "mark mark \x84\xE1", 2, "[-c][mark ]\nmark()\n[-c][mark \u00e4\u00df]\nmark(\u00e4\u00df)\n"},
};
INSTANTIATE_TEST_SUITE_P(MenuActions, GameLine, testing::ValuesIn(kRunCases), CaseName<RunCase>);

// ---------------------------------------------------------------------------------------------

struct ErrorCase {
  const char* name;
  std::string interpreter;  // COMSPEC's value, a name in the test's directory
  std::string game;
  std::string end;
  int entry;
  std::string log;  // what ran before the error
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class CommandError : public MenuActions, public testing::WithParamInterface<ErrorCase> {};

TEST_P(CommandError, ReportsErrorFiveAndEnds) {
  const ErrorCase& c = GetParam();
  WriteFile("plain", "#!/bin/sh\n", 0644);
  WriteLaunchFile(c.game, "geheim", c.end);
  Start({"COMSPEC=" + (dir_ / c.interpreter)});
  Choose(c.entry);
  ExpectIllegalCallReport();
  EXPECT_EQ(dir_.Read("log"), c.log);
}

const ErrorCase kErrorCases[] = {
    {"LineOf125WithoutBlank", "comspec", "mark" + Repeat('x', 121), "mark", 1, ""},
    {"BlankAt125", "comspec", Repeat('x', 124) + " mark", "mark", 1, ""},
    {"SecondCommandTooLong", "comspec", "mark " + Repeat('x', 125), "mark", 1, "[-c][mark ]\nmark()\n"},
    {"EndCommandTooLong", "comspec", "mark", Repeat('x', 125), 3, ""},
    {"InterpreterMissing", "missing", "mark", "mark", 1, ""},
    {"InterpreterNotExecutable", "plain", "mark", "mark", 1, ""},
};
INSTANTIATE_TEST_SUITE_P(MenuActions, CommandError, testing::ValuesIn(kErrorCases), CaseName<ErrorCase>);

// ---------------------------------------------------------------------------------------------

TEST_F(MenuActions, KeysTypedWhileTheGameRunsAreDiscarded) {
  WriteLaunchFile("hold", "geheim");
  PtySession& session = Start({RecordingInterpreter()});
  Choose(1);
  ASSERT_TRUE(WaitForFile("started"));
  session.Type("\r");
  session.Type(kDown);
  // The echo of the cooked terminal shows that the keys arrived while the game had it.
  ASSERT_TRUE(session.WaitFor([&] { return session.Output().find("^[[B") != std::string::npos; }, kTimeout));
  WriteFile("go", "");
  EXPECT_TRUE(WaitForRepaint(1));
  session.Pump(kNothingHappens);
  EXPECT_TRUE(MenuShown());
  EXPECT_EQ(Occurrences(session.Output(), kRunMarker), 1u);
  EXPECT_EQ(dir_.Read("log"), "[-c][hold]\ndone\n");
}

TEST_F(MenuActions, CtrlCEndsTheGameNotTheMenu) {
  WriteLaunchFile("hold", "geheim");
  PtySession& session = Start({RecordingInterpreter()});
  Choose(1);
  ASSERT_TRUE(WaitForFile("started"));
  session.Type(kCtrlC);
  // The game waits for "go", which never comes: only Ctrl+C can end it.
  EXPECT_TRUE(WaitForRepaint(1));
  EXPECT_EQ(dir_.Read("log"), "[-c][hold]\n");
  EXPECT_EQ(session.ExitStatus(), std::nullopt);
}

class CtrlZ : public MenuActions, public testing::WithParamInterface<bool> {};

TEST_P(CtrlZ, StopsNeitherTheMenuNorTheGame) {
  const bool from_shell = GetParam();
  WriteLaunchFile("family", "x");
  PtySession& session = from_shell ? StartFromShell({RecordingInterpreter()}) : Start({RecordingInterpreter()});
  Choose(1);
  ASSERT_TRUE(WaitForFile("pids"));
  pid_t game = 0;
  pid_t child = 0;
  std::istringstream(dir_.Read("pids")) >> game >> child;
  pid_t menu = game;
  while (menu > 1 && NameOf(menu) != "quastart") menu = ReadProcessStat(menu).value_or(ProcessStat{}).parent;
  ASSERT_GT(menu, 1) << "quastart is not among the game's ancestors";
  if (from_shell) {
    // A job of its own under the shell, so its group is not orphaned.
    const ProcessStat job = ReadProcessStat(menu).value_or(ProcessStat{});
    EXPECT_EQ(job.group, menu);
    EXPECT_EQ(job.session, session.pid());
  }

  session.Type(kCtrlZ);
  // The game notes SIGCONT, which the menu sends only to a command that stopped.
  ASSERT_TRUE(WaitForFile("log", "cont")) << "not stopped, or not continued: " << dir_.Read("log");
  for (const pid_t pid : {menu, game, child}) {
    SCOPED_TRACE(testing::Message() << "process " << pid << " " << NameOf(pid));
    const std::optional<ProcessStat> stat = ReadProcessStat(pid);
    ASSERT_TRUE(stat.has_value());
    EXPECT_NE(stat->state, 'T');
  }
  WriteFile("go", "");
  EXPECT_TRUE(WaitForRepaint(1));
  EXPECT_TRUE(dir_.Read("log").ends_with("done\n")) << dir_.Read("log");

  ASSERT_TRUE(OpenPasswordPrompt(*session_));
  session.Type("x\r");
  if (from_shell) {
    ASSERT_TRUE(ScreenShowsWithin("shell> ")) << ScreenDump();
    EXPECT_FALSE(ScreenShows("Stopped"));
    session.Type("exit\r");
  }
  ASSERT_TRUE(session.WaitForExit(kTimeout)) << ScreenDump();
  EXPECT_EQ(session.ExitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(MenuActions, CtrlZ, testing::Bool(), [](const testing::TestParamInfo<bool>& param_info) {
  return param_info.param ? "AsJobOfAnInteractiveShell" : "AsSessionLeader";
});

// ---------------------------------------------------------------------------------------------

TEST_F(MenuActions, EmptyGameLineStartsTheInterpreterInteractively) {
  WriteLaunchFile("", "geheim");
  // Without COMSPEC the interpreter is /bin/sh; a lower-case name does not count.
  PtySession& session = Start({"comspec=" + (dir_ / "missing"), "PS1=ready> "});
  Choose(1);
  ASSERT_TRUE(ScreenShowsWithin("ready> "));
  session.Type(": >inside\rexit\r");
  EXPECT_TRUE(session.WaitFor([&] { return MenuShown(); }, kTimeout));
  EXPECT_TRUE(Exists("inside"));
  EXPECT_EQ(session.ExitStatus(), std::nullopt);
}

TEST_F(MenuActions, CommandGetsOnlyTheTerminalAndDefaultSignals) {
  // Through the terminal, so that the listing shows what the interpreter itself was given.
  WriteLaunchFile("mark", "geheim", "ls -lN /proc/self/fd;exec cat /proc/self/status");
  PtySession& session = Start();
  Choose(3);
  ASSERT_TRUE(session.WaitFor([&] { return session.Output().find("nonvoluntary_ctxt_switches") != std::string::npos; },
                              kTimeout));

  std::map<int, std::string> descriptors;
  std::istringstream output(session.Output());
  for (std::string line; std::getline(output, line);) {
    const size_t arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;
    const size_t number = line.rfind(' ', arrow - 1) + 1;
    std::string target = line.substr(arrow + 4);
    if (target.ends_with('\r')) target.pop_back();
    descriptors[std::stoi(line.substr(number, arrow - number))] = target;
  }
  for (int fd = 0; fd <= 2; ++fd) {
    EXPECT_EQ(descriptors[fd], session.slave_name()) << "descriptor " << fd;
    descriptors.erase(fd);
  }
  // The listing's own descriptor of the directory it reads.
  EXPECT_EQ(std::erase_if(descriptors, [](const auto& fd) { return fd.second.ends_with("/fd"); }), 1u);
  // The harness starts the menu with 0, 1 and 2 only, so anything more would be the menu's own.
  EXPECT_TRUE(descriptors.empty()) << "descriptors of the menu reached the command";

  for (const char* field : {"SigIgn:\t0000000000000000\r\n", "SigBlk:\t0000000000000000\r\n"}) {
    EXPECT_NE(session.Output().find(field), std::string::npos) << field;
  }
}

TEST_F(MenuActions, EndCommandRunsOnABlackScreen) {
  WriteLaunchFile("mark", "geheim", "hold");
  PtySession& session = Start();
  Choose(3);
  ASSERT_TRUE(WaitForFile("started"));
  EXPECT_TRUE(session.WaitFor(
      [&] {
        for (int row = 1; row <= 25; ++row) {
          for (int col = 1; col <= 80; ++col) {
            const CellView cell = session.Cell(row, col);
            if (cell.glyph != U' ' || cell.bg != kBlack) return false;
          }
        }
        return true;
      },
      kTimeout));
  const CursorView cursor = session.GetCursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, 1);
  EXPECT_EQ(cursor.col, 1);
  WriteFile("go", "");
  EXPECT_TRUE(session.WaitFor([&] { return MenuShown(); }, kTimeout));
  EXPECT_EQ(dir_.Read("log"), "done\n");
}

// ---------------------------------------------------------------------------------------------

struct PasswordCase {
  const char* name;
  std::string exit_password;
  std::string keys;              // typed at the prompt before the dots are looked at
  std::vector<int> dot_columns;  // on row 18, where the keys put their dots
  std::string last_key;
  bool leaves;
};

void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }

class Password : public MenuActions, public testing::WithParamInterface<PasswordCase> {};

TEST_P(Password, PromptsWithDotsAndLeavesOnlyWhenItMatches) {
  const PasswordCase& c = GetParam();
  WriteLaunchFile("mark", c.exit_password);
  PtySession& session = Start();
  ASSERT_TRUE(OpenPasswordPrompt(*session_));
  for (int col = kPromptColumn; col < kPromptColumn + 10; ++col) {
    SCOPED_TRACE(testing::Message() << "prompt column " << col);
    EXPECT_EQ(session.Cell(kPromptRow, col).fg, kBlack);
    EXPECT_EQ(session.Cell(kPromptRow, col).bg, kLightGrey);
  }
  session.Type(c.keys);
  const std::set<int> dots(c.dot_columns.begin(), c.dot_columns.end());
  const auto dots_shown = [&] {
    for (int col = kFirstDotColumn - 1; col <= kFirstDotColumn + 8; ++col) {
      if ((session.Cell(kPromptRow, col).glyph == U'.') != dots.contains(col)) return false;
    }
    return true;
  };
  EXPECT_TRUE(session.WaitFor(dots_shown, kTimeout));
  session.Type(c.last_key);
  if (c.leaves) {
    ExpectLeftToTheSystem();
  } else {
    EXPECT_TRUE(session.WaitFor([&] { return MenuShown(); }, kTimeout));
    EXPECT_EQ(session.ExitStatus(), std::nullopt);
  }
  if (!c.keys.empty()) {
    EXPECT_EQ(session.Output().find(c.keys), std::string::npos) << "the typed password was shown";
  }
}

const PasswordCase kPasswordCases[] = {
    {"Right", "geheim", "geheim", {62, 63, 64, 65, 66, 67}, "\r", true},
    {"WrongCase", "geheim", "Geheim", {62, 63, 64, 65, 66, 67}, "\r", false},
    {"EnterAloneWhenOneIsSet", "geheim", "", {}, "\r", false},
    {"EnterAloneWhenEmpty", "", "", {}, "\r", true},
    // The ninth byte ends the prompt without a dot and without Enter.
    {"NinthKeyEndsItAndCounts", "abcdefghi", "abcdefgh", {62, 63, 64, 65, 66, 67, 68, 69}, "i", true},
    {"NinthKeyEndsAWrongOne", "abcdefgh", "abcdefgh", {62, 63, 64, 65, 66, 67, 68, 69}, "i", false},
    // Down adds two bytes and so leaves a gap; Backspace is a character like any other.
    {"ArrowLeavesAGap", "geheim", "a\x1b[Bb\x7f", {62, 64, 65, 66}, "\r", false},
};
INSTANTIATE_TEST_SUITE_P(MenuActions, Password, testing::ValuesIn(kPasswordCases), CaseName<PasswordCase>);

TEST_F(MenuActions, EmptyExitPasswordEndsTheProgramAfterTheGame) {
  WriteLaunchFile("mark", "");
  Start();
  Choose(1);
  ExpectLeftToTheSystem();
  EXPECT_EQ(dir_.Read("log"), "mark()\n");
}

TEST_F(MenuActions, WrongPasswordKeptSoTheGameReturnsToTheMenu) {
  WriteLaunchFile("mark", "");
  // Through the recording interpreter, which clears the screen: the menu shows again only if it came back.
  PtySession& session = Start({RecordingInterpreter()});
  ASSERT_TRUE(OpenPasswordPrompt(*session_));
  session.Type("x\r");
  ASSERT_TRUE(session.WaitFor([&] { return MenuShown(); }, kTimeout));
  Choose(1);
  ASSERT_TRUE(WaitForFile("log", "mark()\n"));
  EXPECT_TRUE(WaitForRepaint(1));
  EXPECT_EQ(session.ExitStatus(), std::nullopt);
  ASSERT_TRUE(OpenPasswordPrompt(*session_));
  session.Type("\r");
  ExpectLeftToTheSystem();
}

// ---------------------------------------------------------------------------------------------
// What guessing costs. Every bound is a lower one, which a slow machine can only make hold more easily.

TEST_F(MenuActions, WrongPasswordBringsTheMenuBackNoSoonerThanTheDelayAndKeepsTheKeysTypedWithIt) {
  WriteLaunchFile("mark", "geheim");
  PtySession& session = Start();
  ASSERT_TRUE(OpenPasswordPrompt(*session_));
  const auto typed = Clock::now();
  session.Type("x\r" + std::string(kDown) + std::string(kDown));
  ASSERT_TRUE(session.WaitFor([&] { return menu_session::MenuShown(session, 3); }, kTimeout)) << ScreenDump();
  EXPECT_GE(Clock::now() - typed, menu::kWrongPasswordDelay);
  EXPECT_EQ(session.ExitStatus(), std::nullopt);
  // The keys were the menu's, not the prompt's: Enter now runs the end command.
  session.Type("\r");
  EXPECT_TRUE(WaitForFile("log", "mark(end)\n"));
}

// Guesses typed blind, one key every 5 ms as a keyboard injector does: each prompt opens no sooner than
// the delay after the one before, however many keys wait.
TEST_F(MenuActions, GuessesTypedAheadCostTheDelayEach) {
  WriteLaunchFile("mark", "geheim");
  PtySession& session = Start();
  const std::string guess = std::string(kDown) + "\r" + "raten12\r";
  const auto prompts = [&] { return Occurrences(session.Output(), "PASSWORD :"); };
  // Typed blind, a key every 5 ms, as an injector would. A chosen entry flushes what was typed ahead,
  // so how many guesses reach a prompt depends on the timing; how fast the prompts come does not.
  constexpr int kGuesses = 40;
  const auto start = Clock::now();
  for (int i = 0; i < kGuesses; ++i) {
    for (const char key : guess) {
      session.Type(std::string_view(&key, 1));
      session.Pump(5ms);
    }
  }
  PumpUntilQuiet(session, 2 * menu::kWrongPasswordDelay);
  const auto elapsed = Clock::now() - start;
  ASSERT_GE(prompts(), 1u) << ScreenDump();
  EXPECT_LE(prompts() - 1, static_cast<size_t>(elapsed / menu::kWrongPasswordDelay)) << "prompts opened too fast";
  EXPECT_EQ(session.ExitStatus(), std::nullopt);
}

}  // namespace
}  // namespace tests
