// quastart in a pseudo-terminal: the painted menu, its keys, and the fatal-error report over it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <concepts>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/menu_keys.h"
#include "tests/e2e/menu_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/temp_dir.h"

namespace tests {
namespace {

using namespace menu_session;  // NOLINT: the shared fixture and checks

// ---------------------------------------------------------------------------------------------
// The painted screen on each kind of terminal.

enum class ColourForm { kAnsi16, kCube256, kRgb24 };

// One row is one run of PaintsTheWholeScreenTable: term and colorterm go into the child's
// environment, rows and cols size the pty, and form says which colour sequences must turn up in
// the raw output.
struct TerminalCase {
  const char* name;
  const char* term;
  const char* colorterm;  // nullptr: not set
  int rows;
  int cols;
  bool bold_is_bright;  // the Linux console may show bright foregrounds as bold + 30-37
  ColourForm form;
};

// Neighbouring rows vary little, so a failure points at its cause: TrueColour differs from
// Xterm256 in COLORTERM and the expected form, Centred100x30 from it in size alone.
const TerminalCase kTerminals[] = {
    {"Xterm256", "xterm-256color", nullptr, 25, 80, false, ColourForm::kCube256},
    {"LinuxConsole", "linux", nullptr, 25, 80, true, ColourForm::kAnsi16},
    {"TrueColour", "xterm-256color", "truecolor", 25, 80, false, ColourForm::kRgb24},
    {"Xterm16", "xterm", nullptr, 25, 80, false, ColourForm::kAnsi16},
    {"Centred100x30", "xterm-256color", nullptr, 30, 100, false, ColourForm::kCube256},
};

// The cells look alike in every form, so the bytes tell whether the intended one was used.
bool UsesForm(const std::string& output, ColourForm form) {
  // 38;2; introduces a 24-bit foreground and 38;5; a palette index. The whole output since the
  // start is searched, so a single sequence of another form fails the case.
  const bool rgb = output.find("38;2;") != std::string::npos;
  const bool cube = output.find("38;5;") != std::string::npos;
  // There is no default, so a compiler can warn when a new ColourForm lacks its case; the return
  // after the switch serves values outside the enumeration.
  switch (form) {
    case ColourForm::kAnsi16:
      return !rgb && !cube;
    case ColourForm::kCube256:
      return cube && !rgb;
    case ColourForm::kRgb24:
      return rgb && !cube;
  }
  return false;
}

class MenuOnTerminal : public MenuTest, public testing::WithParamInterface<TerminalCase> {};

TEST_P(MenuOnTerminal, PaintsTheWholeScreenTable) {
  const TerminalCase& c = GetParam();
  PtyOptions options = MenuOptions(dir_, c.term);
  // MenuOptions builds the environment afresh instead of inheriting it, so a COLORTERM set for the
  // test runner cannot leak into the cases that leave it out.
  if (c.colorterm != nullptr) options.env.push_back(std::string("COLORTERM=") + c.colorterm);
  options.rows = c.rows;
  options.cols = c.cols;
  // This must be set before ExpectMenu, which hands it to PcForeground: a bold cell with
  // foreground 0 then reads as 8, the colour the table wants for the shaded background.
  bold_is_bright_ = c.bold_is_bright;
  Start(options);
  // An ASSERT inside a helper returns from the helper alone; the wrapper ends the test as well
  // when the first paint never came.
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  // Cells takes grid coordinates counted from 1 and adds the frame's offset itself: on the 100x30
  // terminal this reads from row 4, column 18. Columns 8 to 73 make the 66 glyphs.
  EXPECT_EQ(Cells(*session_, 2, 8, 66), kTitle);
  ExpectMenu(1);
  EXPECT_TRUE(UsesForm(session_->Output(), c.form));
}

INSTANTIATE_TEST_SUITE_P(Terminals, MenuOnTerminal, testing::ValuesIn(kTerminals), CaseName<TerminalCase>);

TEST_F(MenuTest, ResizeRedrawsTheGridCentred) {
  Start(MenuOptions(dir_));
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  // The harness resizes its own screen before it tells the pty, so that the redraw is parsed at
  // the new size. From then on FrameOf expects the centred place, and the old painting no longer
  // matches.
  ASSERT_TRUE(session_->Resize(30, 100)) << session_->last_error();
  EXPECT_TRUE(AwaitMenu(1)) << MenuDifferences(1);
  // The frame follows from the sizes by integer division: (30 - 25) / 2 = 2 and (100 - 80) / 2 =
  // 10. It is the offset AwaitMenu has just compared with, not one measured on the screen.
  EXPECT_EQ(FrameOf(*session_).top, 2);
  EXPECT_EQ(FrameOf(*session_).left, 10);
}

// ---------------------------------------------------------------------------------------------
// Keys.

class MenuCursorKeys : public MenuTest, public testing::WithParamInterface<CursorKeys> {};

TEST_P(MenuCursorKeys, MoveTheHighlightAndWrapAtBothEnds) {
  Start(MenuOptions(dir_));
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  ExpectCursorKeysWrap(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modes, MenuCursorKeys, testing::ValuesIn(kCursorKeyModes), CaseName<CursorKeys>);

TEST_F(MenuTest, OtherKeysChangeNothing) {
  Start(MenuOptions(dir_));
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  ExpectOtherKeysChangeNothing(false);
}

// ---------------------------------------------------------------------------------------------
// The fatal-error report over the menu.

constexpr std::u32string_view kFileNotFound = U"Datei nicht gefunden";

class MenuReport : public MenuTest, public testing::WithParamInterface<int> {};

TEST_P(MenuReport, StandsOverTheMenuAndWaitsForAKeyTypedAfterThePrompt) {
  const int selection = GetParam();
  // Taken from a pty of its own, on which the harness sets the same termios as on the menu's, so
  // the two strings can be compared.
  const std::string pristine = PristineSttyG();
  Start(MenuOptions(dir_));  // no launch file
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  // The bar starts on entry 1, so entry 3 takes two presses and entry 1 none.
  for (int i = 1; i < selection; ++i) session_->Type("\x1b[B");
  ASSERT_TRUE(AwaitMenu(selection));

  // The x is typed before the prompt appears, the y while the prompt still ignores the keyboard.
  session_->Type("\rx");
  // The report stands on row 12 + selection and the prompt two rows below it: rows 13 and 15 for
  // entry 1, rows 15 and 17 for entry 3.
  ASSERT_TRUE(session_->WaitForText(selection + 14, 1, kPrompt, kTimeout)) << session_->RowUtf8(selection + 12) << "\n"
                                                                           << session_->RowUtf8(selection + 14);
  // The pause began before this moment, since the prompt had to reach the harness first. The 50 ms
  // limit below leaves 150 ms of the pause for that delay.
  const auto prompt_seen = std::chrono::steady_clock::now();
  session_->Type("y");
  // Only a y typed well inside the 0.2 s pause proves anything: a runner slowed down by load may
  // type it after the pause, and then it rightly answers.
  const bool y_in_pause = std::chrono::steady_clock::now() - prompt_seen < 50ms;
  EXPECT_EQ(ReportDifferences(selection, kFileNotFound, true), "");

  // Running into the timeout is the wanted result here: neither x nor y was taken as the answer.
  const bool answered_early = session_->WaitForExit(kPastPromptPause);
  if (y_in_pause) {
    EXPECT_FALSE(answered_early) << "a key typed before the prompt or in its pause answered it";
  }
  if (!answered_early) {
    session_->Type("z");
    ASSERT_TRUE(session_->WaitForExit(kTimeout)) << "a key typed after the pause did not answer";
  }
  EXPECT_EQ(session_->ExitStatus(), 0);
  EXPECT_EQ(session_->SttyG(), pristine);
  EXPECT_TRUE(session_->GetCursor().visible);
}

// Entry 3 puts the report on the shadow row: it takes the shadow's colours there.
INSTANTIATE_TEST_SUITE_P(Selections, MenuReport, testing::Values(1, 3),
                         [](const testing::TestParamInfo<int>& param_info) {
                           // The parameter is a plain int without a name to use, so the suffix is
                           // built here: Entry1 and Entry3.
                           return "Entry" + std::to_string(param_info.param);
                         });

// ---------------------------------------------------------------------------------------------
// Launch-file failures, and files that are found.

struct LaunchCase {
  const char* name;
  void (*prepare)(const TempDir&);
  bool remove_directory_before_enter;
  bool unreadable_by_permissions;
  std::u32string_view message;  // empty: no error, the menu comes back
};

// A complete launch file has three lines, so TwoLines fails when the third is read. Opening a fifo
// for reading normally blocks until a writer comes; the Fifo case wants an error within the
// timeout instead.
const LaunchCase kLaunchCases[] = {
    {"Readable", [](const TempDir& dir) { WriteWipingLaunchFile(dir, "quamenu.dat"); }, false, false, U""},
    {"UpperCaseName", [](const TempDir& dir) { WriteWipingLaunchFile(dir, "QUAMENU.DAT"); }, false, false, U""},
    {"Directory", [](const TempDir& dir) { std::filesystem::create_directory(dir / "quamenu.dat"); }, false, false,
     U"Pfad-/Datei-Zugriffsfehler"},
    {"Unreadable",
     [](const TempDir& dir) {
       dir.Write("quamenu.dat", "true\r\ngeheim\r\ntrue\r\n");
       // The permissions go last, because the file has to be written first.
       chmod((dir / "quamenu.dat").c_str(), 0);
     },
     false, true, U"Pfad-/Datei-Zugriffsfehler"},
    {"Fifo", [](const TempDir& dir) { mkfifo((dir / "quamenu.dat").c_str(), 0600); }, false, false,
     U"Pfad-/Datei-Zugriffsfehler"},
    {"TwoLines", [](const TempDir& dir) { dir.Write("quamenu.dat", "true\r\ngeheim\r\n"); }, false, false,
     U"Eingabe nach Dateiende"},
    {"RemovedDirectory", [](const TempDir&) {}, true, false, U"Pfad nicht gefunden"},
};

// Root reads a file without read permission through two capabilities; the menu started by setpriv
// without them is refused as any other user is, so the case runs where the tests run as root.
constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr const char* kWithoutReadCapabilities = "-dac_override,-dac_read_search";

PtyOptions WithoutReadOverride(PtyOptions options) {
  if (geteuid() != 0) return options;
  options.argv.insert(options.argv.begin(), {kSetpriv, std::string("--inh-caps=") + kWithoutReadCapabilities,
                                             std::string("--bounding-set=") + kWithoutReadCapabilities});
  return options;
}

class MenuLaunchFile : public MenuTest, public testing::WithParamInterface<LaunchCase> {};

TEST_P(MenuLaunchFile, IsReadAtEnter) {
  const LaunchCase& c = GetParam();
  c.prepare(dir_);
  if (c.unreadable_by_permissions && geteuid() == 0) {
    ASSERT_TRUE(std::filesystem::exists(kSetpriv)) << kSetpriv << " (util-linux) drops root's read capabilities";
  }
  Start(c.unreadable_by_permissions ? WithoutReadOverride(MenuOptions(dir_)) : MenuOptions(dir_));
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  if (c.remove_directory_before_enter) {
    ASSERT_EQ(rmdir(dir_.path().c_str()), 0);
  }
  session_->Type("\r");
  if (c.message.empty()) {
    EXPECT_TRUE(session_->WaitFor(
        [&] { return std::filesystem::exists(dir_ / "ran") && WipeRead(*session_) && MenuDifferences(1).empty(); },
        kTimeout))
        << MenuDifferences(1);
    EXPECT_EQ(session_->ExitStatus(), std::nullopt);
    return;
  }
  EXPECT_TRUE(session_->WaitFor([&] { return ReportDifferences(1, c.message, true).empty(); }, kTimeout))
      << ReportDifferences(1, c.message, true);
  ASSERT_TRUE(AnswerPrompt());
  EXPECT_EQ(session_->ExitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuLaunchFile, testing::ValuesIn(kLaunchCases), CaseName<LaunchCase>);

// ---------------------------------------------------------------------------------------------
// Redirected standard streams: the report goes where standard output goes, and nobody is asked.

struct OutputFileCase {
  const char* name;
  size_t first_line_length;  // 0: no launch file
  std::string_view message;  // UTF-8
};

const OutputFileCase kOutputFileCases[] = {
    {"MissingFile", 0, "Datei nicht gefunden"},
    // Error 5, whose message has an umlaut: a first line longer than a text may be.
    {"OverlongLine", 40000, "Unzul\xC3\xA4ssiger Funktionsaufruf"},
};

class MenuOutputFile : public MenuTest, public testing::WithParamInterface<OutputFileCase> {};

TEST_P(MenuOutputFile, TakesTheReportInUtf8WithoutAPrompt) {
  const OutputFileCase& c = GetParam();
  if (c.first_line_length > 0) {
    dir_.Write("quamenu.dat", std::string(c.first_line_length, 'x') + "\r\ngeheim\r\ntrue\r\n");
  }
  PtyOptions options = MenuOptions(dir_);
  options.stdout_is_pty = false;
  // The child opens this file before it changes directory, so a bare file name would land in the
  // runner's directory.
  options.stdout_file = dir_ / "out.txt";
  Start(options);
  // The screen still goes to the terminal.
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  session_->Type("\r");
  ASSERT_TRUE(session_->WaitForExit(kTimeout)) << "waiting for a key although nobody sees a prompt";
  EXPECT_EQ(session_->ExitStatus(), 0);
  const std::string report = dir_.Read("out.txt");
  const std::string head = "\r\n" + std::string(c.message) + " in Modul QUASTART an Adresse ";
  // This has to be fatal: substr below throws if the report is shorter than head.
  ASSERT_EQ(report.substr(0, head.size()), head);
  const std::string_view rest = std::string_view(report).substr(head.size());
  // An address is four hex digits, a colon and four more, in capitals: 1A2B:03C4 passes, 1a2b:03c4
  // does not.
  EXPECT_TRUE(IsAddress(rest.substr(0, 9))) << rest;
  EXPECT_EQ(rest.substr(9), "\r\n");
  // Nothing on the screen: neither the report nor a prompt.
  EXPECT_EQ(MenuDifferences(1), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuOutputFile, testing::ValuesIn(kOutputFileCases), CaseName<OutputFileCase>);

TEST_F(MenuTest, EnterFromAnInputFileShowsTheReportWithoutAPrompt) {
  StartWithInputFile("\r");
  // There is no wait for the first paint, since the program reads its Enter and ends unaided.
  // WaitForExit also drains the remaining output, and the emulated screen keeps its last state for
  // the comparison.
  ASSERT_TRUE(session_->WaitForExit(kTimeout));
  EXPECT_EQ(session_->ExitStatus(), 0);
  EXPECT_EQ(ReportDifferences(1, kFileNotFound, false), "");
}

TEST_F(MenuTest, EmptyInputFileEndsTheProgramAtOnce) {
  const std::string pristine = PristineSttyG();
  // With a working launch file in place, an end of input mistaken for Enter would run the command
  // and leave the mark.
  WriteWipingLaunchFile(dir_, "quamenu.dat");
  StartWithInputFile("");
  ASSERT_TRUE(session_->WaitForExit(kTimeout));
  EXPECT_EQ(session_->ExitStatus(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ran"));
  EXPECT_EQ(session_->SttyG(), pristine);
}

// ---------------------------------------------------------------------------------------------
// Termination signals give the terminal back.

struct SignalCase {
  const char* name;
  int sig;
};

class MenuSignal : public MenuTest, public testing::WithParamInterface<SignalCase> {};

TEST_P(MenuSignal, EndsWith128PlusItAndRestoresTheTerminal) {
  const int sig = GetParam().sig;
  const std::string pristine = PristineSttyG();
  Start(MenuOptions(dir_));
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  // Without this check the comparison at the end would also pass for a program that never touched
  // the terminal.
  ASSERT_NE(session_->SttyG(), pristine) << "the menu should hold the terminal in raw mode";
  ASSERT_TRUE(session_->Signal(sig)) << session_->last_error();
  ASSERT_TRUE(session_->WaitForExit(kTimeout));
  // The harness reports 128 + signal for a process killed by it too, so 143 for SIGTERM and 129
  // for SIGHUP do not prove a handler ran. The restored termios and cursor below do.
  EXPECT_EQ(session_->ExitStatus(), 128 + sig);
  EXPECT_EQ(session_->SttyG(), pristine);
  EXPECT_TRUE(session_->GetCursor().visible);
}

INSTANTIATE_TEST_SUITE_P(Signals, MenuSignal,
                         testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Hangup", SIGHUP}),
                         CaseName<SignalCase>);

}  // namespace
}  // namespace tests
