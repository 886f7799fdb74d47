// What the terminal answers at start decides what the menu sends it: terminals played by the harness
// that do not repeat, answer nothing, hold output or speak the kitty keyboard protocol.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/e2e/menu_session.h"
#include "tests/e2e/pty_harness.h"

namespace tests {
namespace {

using namespace menu_session;  // NOLINT: the shared fixture and checks

// The start's questions repeat a blank and a glyph once each; every other repeat is the paint's.
constexpr int kQuestionRepeats = 2;

// How many CSI n b the output holds.
int Repeats(const std::string& output) {
  int repeats = 0;
  for (size_t at = output.find("\x1b["); at != std::string::npos; at = output.find("\x1b[", at + 2)) {
    size_t end = at + 2;
    while (end < output.size() && output[end] >= '0' && output[end] <= '9') ++end;
    if (end > at + 2 && end < output.size() && output[end] == 'b') ++repeats;
  }
  return repeats;
}

// The reset at the end shows what is held first, after the last frame began.
bool ResetShowsHeldOutput(const std::string& output) {
  return output.find("\x1b[?2026l\x1b[0m", output.rfind("\x1b[?2026h")) != std::string::npos;
}

// Whether the last word on private mode `mode` in `output` switched it off.
bool LeftOff(const std::string& output, int mode) {
  const std::string prefix = "\x1b[?" + std::to_string(mode);
  const size_t on = output.rfind(prefix + "h");
  const size_t off = output.rfind(prefix + "l");
  return off != std::string::npos && (on == std::string::npos || off > on);
}

class TerminalAnswers : public MenuTest {
 protected:
  // A game that prints its mark and `bytes` (printf's escapes) and fails; the exit password is "geheim".
  void WriteGame(std::string_view bytes) {
    dir_.Write("game", "#!/bin/sh\nprintf '" + std::string(kGameMark) + std::string(bytes) + "'\nexit 3\n");
    std::filesystem::permissions(dir_ / "game", std::filesystem::perms::owner_all);
    dir_.Write("quamenu.dat", "./game\r\ngeheim\r\n./game\r\n");
  }
  void Start(std::string_view term, TerminalTraits traits) {
    PtyOptions options = MenuOptions(dir_, term);
    options.terminal = traits;
    MenuTest::Start(options);
  }
  // Enter on the first entry, and the menu painted again after the game.
  void RunGameAndAwaitMenu() {
    session_->Type("\r");
    ASSERT_TRUE(session_->WaitFor(
        [&] {
          const std::string& output = session_->Output();
          const size_t game = output.rfind(kGameMark);
          return game != std::string::npos && output.find("\u2554", game) != std::string::npos &&
                 MenuDifferences(1).empty();
        },
        kTimeout))
        << MenuDifferences(1);
  }
  static constexpr std::string_view kGameMark = "SPIEL-ENDE";
  void LeaveWithPassword() {
    ASSERT_TRUE(OpenPasswordPrompt(*session_));
    session_->Type("geheim\r");
    ASSERT_TRUE(session_->WaitForExit(kTimeout));
    EXPECT_EQ(session_->ExitStatus(), 0);
  }
};

struct RepeatCase {
  const char* name;
  const char* term;
  TerminalTraits traits;
  bool paint_repeats;
};

void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

// Whether the paint repeats goes by what the terminal did with the question's repeats; by TERM only
// where it answered nothing.
const RepeatCase kRepeatCases[] = {
    {"RepeatingTerminal", "xterm-256color", {}, true},
    {"NoRepeatUnderAnXtermName", "xterm-256color", {.repeats = false}, false},
    {"RepeatUnderAnUnknownName", "mlterm", {}, true},
    {"SilentXtermByItsName", "xterm-256color", {.answers = false}, true},
    {"SilentMltermByItsName", "mlterm", {.answers = false}, true},
    {"SilentUnknownByItsName", "vt220", {.answers = false}, false},
};

class TerminalRepeats : public TerminalAnswers, public testing::WithParamInterface<RepeatCase> {};

TEST_P(TerminalRepeats, MenuIsExactAndRepeatsOnlyWhereTheyWork) {
  const RepeatCase& c = GetParam();
  Start(c.term, c.traits);
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  ExpectMenu(1);
  session_->Type("\x1b[B");
  EXPECT_TRUE(AwaitMenu(2)) << MenuDifferences(2);
  const int paint_repeats = Repeats(session_->Output()) - kQuestionRepeats;
  // None of these terminals answered for synchronized output: nothing is held.
  EXPECT_EQ(session_->Output().find("\x1b[?2026h"), std::string::npos);
  if (c.paint_repeats) {
    EXPECT_GT(paint_repeats, 0);
  } else {
    EXPECT_EQ(paint_repeats, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalRepeats, testing::ValuesIn(kRepeatCases), CaseName<RepeatCase>);

// The first paint sends each cell once, in its last state, row after row through the terminal's wrap:
// the cleared screen under the menu is not sent before it (on xterm-256color 286 bytes more, on a
// terminal without repeats 2,300), nor a cursor move at each row's start (another 100).
TEST_F(TerminalAnswers, FirstPaintSendsOnlyWhatStays) {
  struct Case {
    const char* term;
    TerminalTraits traits;
    std::size_t most_bytes;  // set-up and paint, after the questions
  };
  const Case cases[] = {
      {"xterm-256color", {}, 1060},
      {"xterm-256color", {.answers = false}, 1060},
      {"screen", {.answers = false}, 5400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.traits.answers ? "" : ", silent"));
    dir_.Write("quamenu.dat", "true\r\ngeheim\r\ntrue\r\n");
    Start(c.term, c.traits);
    ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
    const std::string& output = session_->Output();
    // The questions end with a cursor question; nothing else asks before the first key.
    const std::size_t questions_end = output.rfind("\x1b[6n");
    ASSERT_NE(questions_end, std::string::npos);
    EXPECT_LE(output.size() - questions_end - 4, c.most_bytes);
    session_.reset();
  }
}

// Cursor reports typed before the menu starts, saying that the repeats worked, are no answers: on a
// terminal without REP the menu is whole and the paint repeats nothing.
TEST_F(TerminalAnswers, ReportsTypedBeforeTheStartAreNoAnswers) {
  dir_.Write("quamenu.dat", "true\r\ngeheim\r\ntrue\r\n");
  PtyOptions options = MenuOptions(dir_, "xterm-256color");
  // The menu starts only once the reports wait in the terminal's input.
  options.argv = {"/bin/sh", "-c", "while [ ! -e go ]; do sleep 0.01; done; exec \"$0\"", QUASTART_PATH};
  options.terminal = {.repeats = false};
  MenuTest::Start(options);
  ASSERT_TRUE(session_->Type("\x1b[1;1R\x1b[2;5R\x1b[2;9R"));
  ASSERT_TRUE(session_->WaitFor([&] { return session_->Output().find("2;9R") != std::string::npos; }, kTimeout))
      << "the typed reports are echoed while they wait";
  dir_.Write("go", "");
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  ExpectMenu(1);
  EXPECT_EQ(Repeats(session_->Output()) - kQuestionRepeats, 0);
}

// A cursor report that comes after the wait for the answers is dropped, never a key: on row 1 it has
// Ctrl+F3's form and would make the typed password wrong.
TEST_F(TerminalAnswers, LateCursorReportNeverLandsInThePassword) {
  WriteGame("");
  Start("xterm-256color", {.answers = false});
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  ASSERT_TRUE(OpenPasswordPrompt(*session_));
  ASSERT_TRUE(session_->Type("\x1b[1;5R"));
  ASSERT_TRUE(session_->Type("geheim\r"));
  ASSERT_TRUE(session_->WaitForExit(kTimeout)) << "the password was not taken";
  EXPECT_EQ(session_->ExitStatus(), 0);
}

// A name outside the known families still gets every input mode a game left switched off.
TEST_F(TerminalAnswers, MousePasteAndFocusAreOffAfterThePasswordExitUnderAnyName) {
  const int modes[] = {1000, 1002, 1003, 1006, 2004, 1004};
  WriteGame("\\033[?1000h\\033[?1002h\\033[?1003h\\033[?1006h\\033[?2004h\\033[?1004h");
  Start("mlterm", {});
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  ASSERT_NO_FATAL_FAILURE(RunGameAndAwaitMenu());
  ASSERT_NO_FATAL_FAILURE(LeaveWithPassword());
  for (const int mode : modes) EXPECT_TRUE(LeftOff(session_->Output(), mode)) << mode;
}

// Where the protocol answered, whatever TERM says, the flags a crashed game pushed are gone before the
// menu reads a key; where it did not, no kitty form is sent at all (CSI u alone restores the cursor).
TEST_F(TerminalAnswers, KittyFlagsPushedByAGameAreResetWhereTheProtocolAnswered) {
  WriteGame("\\033[>11u");
  Start("xterm-256color", {.kitty_keyboard = true});
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  ASSERT_NO_FATAL_FAILURE(RunGameAndAwaitMenu());
  EXPECT_EQ(session_->terminal().kitty_flags(), 0);
  const std::string& output = session_->Output();
  const size_t pushed = output.rfind("\x1b[>11u");
  const size_t reset = output.find("\x1b[=0;1u", pushed);
  ASSERT_NE(reset, std::string::npos);
  EXPECT_LT(reset, output.find("\u2554", pushed)) << "the repaint's first cell came first";
  session_->Type("\x1b[B");
  EXPECT_TRUE(AwaitMenu(2)) << MenuDifferences(2);
}

TEST_F(TerminalAnswers, NoKittyFormGoesToATerminalThatDidNotAnswerForIt) {
  WriteGame("");
  Start("xterm-kitty", {});
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  ASSERT_NO_FATAL_FAILURE(RunGameAndAwaitMenu());
  EXPECT_EQ(session_->Output().find("\x1b[=0;1u"), std::string::npos);
}

// Each paint is one frame the terminal shows whole, and the terminal never stays holding output:
// not while the menu waits for a key, not after the password exit, not after a signal.
TEST_F(TerminalAnswers, SynchronizedOutputFramesEveryPaintAndIsNeverLeftOn) {
  WriteGame("");
  Start("xterm-256color", {.synchronized_output = true});
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  ASSERT_TRUE(session_->WaitFor([&] { return !session_->terminal().holding_output(); }, kTimeout));
  const int first_paint = session_->terminal().frames();
  EXPECT_GE(first_paint, 1);
  session_->Type("\x1b[B");
  ASSERT_TRUE(AwaitMenu(2)) << MenuDifferences(2);
  ASSERT_TRUE(session_->WaitFor(
      [&] { return !session_->terminal().holding_output() && session_->terminal().frames() > first_paint; }, kTimeout));
  ASSERT_TRUE(session_->Signal(SIGTERM)) << session_->last_error();
  ASSERT_TRUE(session_->WaitForExit(kTimeout));
  EXPECT_FALSE(session_->terminal().holding_output());
}

TEST_F(TerminalAnswers, SynchronizedOutputEndsWithThePasswordExit) {
  WriteGame("");
  Start("xterm-256color", {.synchronized_output = true});
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  ASSERT_NO_FATAL_FAILURE(RunGameAndAwaitMenu());
  ASSERT_NO_FATAL_FAILURE(LeaveWithPassword());
  EXPECT_FALSE(session_->terminal().holding_output());
  EXPECT_TRUE(ResetShowsHeldOutput(session_->Output()));
}

// The end screen's bursts are frames too, and its end by a signal leaves nothing held.
TEST(EndScreenAnswers, BurstsAreFramesAndASignalLeavesNothingHeld) {
  PtyOptions options;
  options.argv = {QUAFINAL_PATH};
  options.env = TerminalEnvironment("xterm-256color");
  options.terminal.synchronized_output = true;
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor([&] { return session.terminal().frames() >= 5; }, kTimeout));
  ASSERT_TRUE(session.Signal(SIGTERM)) << session.last_error();
  ASSERT_TRUE(session.WaitForExit(kTimeout));
  EXPECT_EQ(session.ExitStatus(), 128 + SIGTERM);
  EXPECT_FALSE(session.terminal().holding_output());
}

// On a screen far larger than any the menu is centred, as on a small one.
TEST_F(TerminalAnswers, MenuIsCentredOnAThousandByAThousandScreen) {
  PtyOptions options = MenuOptions(dir_);
  options.rows = 1000;
  options.cols = 1000;
  MenuTest::Start(options);
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  ExpectMenu(1);
}

}  // namespace
}  // namespace tests
