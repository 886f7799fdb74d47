// Checks the pseudo-terminal harness against small shell programs with known output.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_driver.h"
#include "tests/e2e/pty_harness.h"

namespace tests {
namespace {

using namespace e2e;  // NOLINT: the shared driver

// The extra "sh" becomes $0 of the script, so the first of `args` arrives as $1. Passing raw bytes
// that way avoids having to quote them inside the script.
PtyOptions Shell(const std::string& script, const std::vector<std::string>& args = {}) {
  PtyOptions options;
  options.argv = {"/bin/sh", "-c", script, "sh"};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.env = TerminalEnvironment("xterm-256color");
  return options;
}

// ---------------------------------------------------------------------------------------------

TEST(HarnessEnvironment, OverridesReplaceAddAndRemove) {
  // An override with "=" replaces or adds a variable, and a bare name removes it. Here "A" drops
  // A=1 but leaves AB=2, so whole names are compared, and "C=" stays as a variable with an empty
  // value. Entries that were kept come first, then the overrides in their order.
  const std::vector<std::string> env = EnvironmentWith({"A=1", "TERM=xterm", "AB=2"}, {"TERM=linux", "C=", "A"});
  EXPECT_EQ(env, (std::vector<std::string>{"AB=2", "TERM=linux", "C="}));
}

TEST(HarnessScreen, Utf8GlyphsLandInTheirCells) {
  // The glyphs are real UTF-8 bytes in the script, while the doubled backslashes leave the escape
  // sequences for the shell's printf to decode. The heart goes into the very last cell, and the
  // later checks on row 1 hold only if writing there does not scroll the screen.
  PtySession session(
      Shell("printf 'a\xC3\xA4\xE2\x95\x94\xE2\x95\x90\xC3\x9F\xE2\x98\xBA' &&"
            " printf '\\033[5;10H\xE2\x96\x93\\033[25;80H\xE2\x99\xA5\\033[2;1H'"));
  ASSERT_TRUE(session.WaitForExit(kTimeout));

  struct Case {
    int row;
    int col;
    char32_t glyph;
  };
  const Case cases[] = {
      {1, 1, U'a'},      {1, 2, U'\u00E4'}, {1, 3, U'\u2554'},  {1, 4, U'\u2550'},   {1, 5, U'\u00DF'},
      {1, 6, U'\u263A'}, {1, 7, U' '},      {5, 10, U'\u2593'}, {25, 80, U'\u2665'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell " << c.row << "," << c.col);
    EXPECT_EQ(session.Cell(c.row, c.col).glyph, c.glyph);
  }
  // Six glyphs take 14 bytes here: 1+2+3+3+2+3. RowUtf8 is therefore measured in bytes, while
  // RowText below has one element per column.
  EXPECT_EQ(session.RowUtf8(1).substr(0, 14), "a\xC3\xA4\xE2\x95\x94\xE2\x95\x90\xC3\x9F\xE2\x98\xBA");
  EXPECT_EQ(session.RowText(1).size(), 80u);
  EXPECT_NE(session.Output().find("\xE2\x99\xA5"), std::string::npos);
  // Rows and columns count from 1, so row 26 is the first one past the default 25.
  EXPECT_THROW(session.Cell(26, 1), std::out_of_range);
}

// ---------------------------------------------------------------------------------------------

constexpr int kDefault = -2;  // expect the terminal's default colour
constexpr int kNone = -1;     // a set colour that stands for no PC colour

// `sgr` holds the parameters between "ESC [" and "m". The two colours are PC numbers from 0 to 15
// or one of the constants above.
struct ColourCase {
  const char* sgr;
  int fg;
  int bg;
};

// PC numbers swap the red and blue bits of the ANSI ones: 31 (ANSI 1, red) becomes 4, and 33 (ANSI
// 3, binary 011) becomes 6 (110). The bright colours add 8, so 93 gives 14. An entry's index
// decides its column on row 1, so the table must not outgrow the 80 columns.
const ColourCase kColourCases[] = {
    // ANSI 30-37 / 40-47 in ANSI order, 90-97 / 100-107 the bright ones.
    {"30", 0, kDefault},
    {"31", 4, kDefault},
    {"32", 2, kDefault},
    {"33", 6, kDefault},
    {"34", 1, kDefault},
    {"35", 5, kDefault},
    {"36", 3, kDefault},
    {"37", 7, kDefault},
    {"90", 8, kDefault},
    {"91", 12, kDefault},
    {"93", 14, kDefault},
    {"94", 9, kDefault},
    {"97", 15, kDefault},
    {"40", kDefault, 0},
    {"41", kDefault, 4},
    {"43", kDefault, 6},
    {"46", kDefault, 3},
    {"47", kDefault, 7},
    {"100", kDefault, 8},
    {"104", kDefault, 9},
    {"107", kDefault, 15},
    {"33;44", 6, 1},
    // 256-colour entries.
    {"38;5;4", 1, kDefault},
    {"38;5;130", 6, kDefault},
    {"38;5;63", 9, kDefault},
    {"38;5;240", 8, kDefault},
    {"38;5;248", 7, kDefault},
    {"48;5;19", kDefault, 1},
    {"48;5;227", kDefault, 14},
    {"38;5;196", kNone, kDefault},
    // 24-bit: only the exact VGA values count.
    {"38;2;170;85;0", 6, kDefault},
    {"48;2;85;85;255", kDefault, 9},
    {"38;2;255;255;255", 15, kDefault},
    {"48;2;0;0;0", kDefault, 0},
    {"38;2;171;85;0", kNone, kDefault},
    // Back to the defaults.
    {"0", kDefault, kDefault},
    {"31;41;39;49", kDefault, kDefault},
};

// The number alone cannot tell a default colour from a set colour without a PC equivalent, because
// both read as kNone. The default flag separates them, so both values are checked in each branch.
void ExpectColour(int actual, bool is_default, int expected) {
  if (expected == kDefault) {
    EXPECT_TRUE(is_default);
    EXPECT_EQ(actual, kNone);
  } else {
    EXPECT_FALSE(is_default);
    EXPECT_EQ(actual, expected);
  }
}

// Prints one "X" per case in its own colours along row 1.
std::string ColourRow(const std::vector<std::string>& sgrs) {
  std::string bytes;
  // The reset after every X keeps one case's attributes out of the next. Only the X takes up a
  // cell, so case i lands in column i + 1.
  for (const std::string& sgr : sgrs) bytes += "\033[" + sgr + "mX\033[0m";
  return bytes;
}

TEST(HarnessColours, SgrMapsToPcColourNumbers) {
  std::vector<std::string> sgrs;
  for (const ColourCase& c : kColourCases) sgrs.emplace_back(c.sgr);
  // The sequences already contain real escape bytes, and "%s" makes printf pass them on untouched.
  PtySession session(Shell("printf '%s' \"$1\"", {ColourRow(sgrs)}));
  ASSERT_TRUE(session.WaitForExit(kTimeout));

  for (size_t i = 0; i < std::size(kColourCases); ++i) {
    const ColourCase& c = kColourCases[i];
    SCOPED_TRACE(testing::Message() << "SGR " << c.sgr);
    const CellView cell = session.Cell(1, static_cast<int>(i) + 1);
    // A wrong glyph means the columns have shifted, which would make the colour checks
    // meaningless, so the test stops here.
    ASSERT_EQ(cell.glyph, U'X');
    ExpectColour(cell.fg, cell.fg_default, c.fg);
    ExpectColour(cell.bg, cell.bg_default, c.bg);
  }
  // ANSI colours resolve to the VGA palette, 256-colour ones to xterm's.
  const auto column_of = [&](std::string_view sgr) {
    // The whole string must match, so "33" finds the fourth entry (index 3, column 4) and not
    // "33;44". The text must be in the table: otherwise the result is the column after the last X.
    return static_cast<int>(std::find(sgrs.begin(), sgrs.end(), sgr) - sgrs.begin()) + 1;
  };
  // Both cells count as PC colour 6 in the table above, yet each keeps its own RGB value.
  EXPECT_EQ(session.Cell(1, column_of("33")).fg_rgb, 0xAA5500u);
  EXPECT_EQ(session.Cell(1, column_of("38;5;130")).fg_rgb, 0xAF5F00u);
}

TEST(HarnessColours, BoldAndBlinkBrightenOnlyWhenAsked) {
  struct Case {
    const char* sgr;
    int fg_plain;
    int fg_bright;
    int bg_plain;
    int bg_bright;
  };
  // Bold can brighten only the foreground and blink only the background: "1;31;40" turns 4 into
  // 12, and "5;37;44" turns 1 into 9. A colour that is already bright stays as it is, so "1;91;40"
  // gives 12 both times.
  const Case cases[] = {
      {"1;31;40", 4, 12, 0, 0}, {"1;91;40", 12, 12, 0, 0},   {"5;37;44", 7, 7, 1, 9},
      {"5;37;104", 7, 7, 9, 9}, {"1;5;33;46", 6, 14, 3, 11},
  };
  std::vector<std::string> sgrs;
  for (const Case& c : cases) sgrs.emplace_back(c.sgr);
  PtySession session(Shell("printf '%s' \"$1\"", {ColourRow(sgrs)}));
  ASSERT_TRUE(session.WaitForExit(kTimeout));

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "SGR " << c.sgr);
    const CellView cell = session.Cell(1, static_cast<int>(i) + 1);
    EXPECT_EQ(PcForeground(cell, false), c.fg_plain);
    EXPECT_EQ(PcForeground(cell, true), c.fg_bright);
    EXPECT_EQ(PcBackground(cell, false), c.bg_plain);
    EXPECT_EQ(PcBackground(cell, true), c.bg_bright);
  }
}

// ---------------------------------------------------------------------------------------------

TEST(HarnessCursor, PositionAndVisibilityFollowTheProgram) {
  // Each `read` holds the program until Enter is typed, so every cursor state stays put while it
  // is checked. The echoed Enter moves the cursor too, but the next step sets an absolute
  // position.
  PtySession session(
      Shell("printf '\\033[3;4H'; read x; printf '\\033[?25l\\033[7;12H'; read x;"
            " printf '\\033[?25h\\033[25;80H'; read x"));
  struct Step {
    int row;
    int col;
    bool visible;
  };
  const Step steps[] = {{3, 4, true}, {7, 12, false}, {25, 80, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "expecting " << step.row << "," << step.col);
    // Position and visibility come from separate sequences that may arrive apart, so the wait ends
    // only when all three values fit at once.
    EXPECT_TRUE(session.WaitFor(
        [&] {
          const CursorView cursor = session.GetCursor();
          return cursor.row == step.row && cursor.col == step.col && cursor.visible == step.visible;
        },
        kTimeout));
    // Enter is sent even after a failed check, so the script can still run to its end.
    session.Type("\r");
  }
  EXPECT_TRUE(session.WaitForExit(kTimeout));
}

TEST(HarnessInput, TypedKeysMeetACookedTerminal) {
  // `exec` puts sleep in the shell's place under the same process ID, so the status checked at the
  // end is that of sleep itself, killed by the signal.
  PtySession session(Shell("read line; printf '[%s]' \"$line\"; exec sleep 30"));
  session.Type("abc\r");
  // Echo shows the line, Enter arrives as a newline, and the line is handed over whole.
  EXPECT_TRUE(session.WaitForText(2, 1, U"[abc]", kTimeout));
  // The blank after "abc" shows that the echoed Enter left no visible character behind.
  EXPECT_EQ(session.RowUtf8(1).substr(0, 4), "abc ");
  // Ctrl+C reaches the foreground group as SIGINT only if the pty is its controlling terminal.
  session.Type("\x03");
  ASSERT_TRUE(session.WaitForExit(kTimeout));
  EXPECT_EQ(session.ExitStatus(), 128 + SIGINT);
}

// ---------------------------------------------------------------------------------------------

TEST(HarnessExit, StatusIsTheCodeOr128PlusTheSignal) {
  struct Case {
    const char* script;
    int status;
  };
  // "$$" is the shell the harness started, so the signal hits that process directly. SIGTERM is 15
  // and gives 143, SIGKILL is 9 and gives 137.
  const Case cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"kill -TERM $$", 128 + SIGTERM},
      {"kill -KILL $$", 128 + SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    PtySession session(Shell(c.script));
    ASSERT_TRUE(session.WaitForExit(kTimeout));
    EXPECT_EQ(session.ExitStatus(), c.status);
  }
}

TEST(HarnessExit, SignalReachesTheRunningProgram) {
  PtySession session(Shell("printf ready; exec sleep 30"));
  ASSERT_TRUE(session.WaitForText(1, 1, U"ready", kTimeout));
  // While the program runs there is no status, and a wait that is too short returns false without
  // ending it.
  EXPECT_EQ(session.ExitStatus(), std::nullopt);
  EXPECT_FALSE(session.WaitForExit(50ms));
  ASSERT_TRUE(session.Signal(SIGTERM)) << session.last_error();
  ASSERT_TRUE(session.WaitForExit(kTimeout));
  EXPECT_EQ(session.ExitStatus(), 128 + SIGTERM);
}

TEST(HarnessExit, NoOutputIsLostWhenTheProgramEnds) {
  // With CR LF line ends the output comes to 31,890 bytes, so a harness that stopped reading at
  // the moment of exit could lose the tail.
  constexpr int kLines = 3000;
  PtySession session(
      Shell("i=0; while [ $i -lt $1 ]; do echo \"line $i\"; i=$((i+1)); done", {std::to_string(kLines)}));
  ASSERT_TRUE(session.WaitForExit(kTimeout));
  const std::string& output = session.Output();
  size_t lines = 0;
  for (size_t at = output.find("\r\n"); at != std::string::npos; at = output.find("\r\n", at + 2)) {
    ++lines;
  }
  EXPECT_EQ(lines, static_cast<size_t>(kLines));
  EXPECT_TRUE(output.ends_with("line 2999\r\n"));
  // The last line end moves the cursor to row 25, which stays blank, so the final line stands on
  // row 24.
  EXPECT_EQ(session.RowUtf8(24).substr(0, 10), "line 2999 ");
}

// Reads the first three fields of the process's stat file: ID, name in parentheses, state. If the
// file cannot be opened or read, the process no longer exists. Fields are split at blanks, so the
// name must not contain one, as with "(sleep)".
bool ProcessGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_field, comm, state;
  // A killed process whose new parent has not reaped it yet is a zombie: gone as well.
  return !(stat >> pid_field >> comm >> state) || state == "Z";
}

TEST(HarnessExit, DestructorKillsTheWholeProcessGroup) {
  pid_t background = -1;
  {
    // Ignoring SIGHUP, the background process survives the hang-up when the master closes.
    PtySession session(Shell("(trap '' HUP; exec sleep 30) & printf '%s.' \"$!\"; exec sleep 30"));
    // The dot is printed after the number, so seeing it means the process ID is complete.
    // std::stoi then stops at the dot.
    ASSERT_TRUE(session.WaitFor([&] { return session.RowUtf8(1).find('.') != std::string::npos; }, kTimeout));
    background = std::stoi(session.RowUtf8(1));
    // The process must be alive here, or finding it gone later would prove nothing.
    ASSERT_FALSE(ProcessGone(background));
  }
  bool gone = false;
  // The end may show only a moment after the destructor returns, so this polls for up to 200 times
  // 10 ms, about two seconds.
  for (int tries = 0; tries < 200 && !gone; ++tries) {
    gone = ProcessGone(background);
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone) << "process " << background << " outlived its session";
}

TEST(HarnessStart, ProgramThatCannotStartThrows) {
  PtyOptions options = Shell("");
  options.argv = {"/nonexistent/program"};
  EXPECT_THROW(PtySession session(options), std::runtime_error);
  // This program is a valid one, so only the missing directory can make the start fail.
  options = Shell("exit 0");
  options.cwd = "/nonexistent/directory";
  EXPECT_THROW(PtySession session(options), std::runtime_error);
}

// ---------------------------------------------------------------------------------------------

std::string OdHex(std::string_view bytes) {
  std::string hex;
  for (unsigned char c : bytes) {
    // A blank, two digits and the terminating null fill the four characters exactly. The loop
    // variable is unsigned so that bytes from 0x80 up are not sign-extended into longer numbers.
    char field[4];
    std::snprintf(field, sizeof field, " %02x", c);
    hex += field;
  }
  return hex;
}

TEST(HarnessQueries, AnsweredAsATerminalWould) {
  struct Case {
    const char* query;
    std::string_view reply;
  };
  const Case cases[] = {
      {"\033[5;7H\033[6n", "\033[5;7R"},  // cursor position report
      {"\033[5n", "\033[0n"},             // device status
      {"\033[c", "\033[?1;2c"},           // primary device attributes
  };
  // Raw mode hands the reply to dd without waiting for Enter, and switching echo off keeps it from
  // the screen. dd reads exactly the expected number of bytes, so a reply that is too short leaves
  // the script waiting until the timeout fails the test.
  for (const Case& c : cases) {
    SCOPED_TRACE(OdHex(c.query));
    // Shows the reply's bytes in hex, as od prints them.
    PtySession session(
        Shell("stty raw -echo; printf '%s' \"$1\";"
              " r=$(dd bs=1 count=$2 2>/dev/null | od -An -tx1); printf '\\033[1;1H%s|' \"$r\"",
              {c.query, std::to_string(c.reply.size())}));
    ASSERT_TRUE(session.WaitForExit(kTimeout));
    // Each byte takes three characters, and "|" marks the end: the 6-byte cursor report needs 18 +
    // 1. od starts a new line after 16 bytes, so replies must not be longer than that.
    EXPECT_EQ(session.RowUtf8(1).substr(0, 3 * c.reply.size() + 1), OdHex(c.reply) + "|");
  }
}

TEST(HarnessResize, ProgramSeesTheNewSizeAndTheScreenFollows) {
  // `stty size` prints rows and columns, which the unquoted substitution splits into printf's two
  // arguments. The shell runs a trap only once the current command has finished, hence the short
  // sleeps.
  PtySession session(
      Shell("trap 'printf \"\\033[%s;%sH+\" $(stty size)' WINCH; printf ready;"
            " while :; do sleep 0.05; done"));
  // SIGWINCH is ignored by default, so a resize before the trap is set would go unnoticed. "ready"
  // is printed only after that.
  ASSERT_TRUE(session.WaitForText(1, 1, U"ready", kTimeout));
  ASSERT_TRUE(session.Resize(30, 100)) << session.last_error();
  // The plus sign reaches this cell only if the program was told 30 by 100 and the screen has
  // grown to match.
  EXPECT_TRUE(session.WaitFor([&] { return session.Cell(30, 100).glyph == U'+'; }, kTimeout));
  EXPECT_EQ(session.screen().rows(), 30);
  EXPECT_EQ(session.screen().cols(), 100);
}

// ---------------------------------------------------------------------------------------------

struct TermiosFlags {
  unsigned long iflag, oflag, cflag, lflag;
};

// `stty -g` prints hexadecimal fields separated by colons, with the four flag words first; the
// control characters after them are not read. With fewer than four fields the test fails and the
// rest stay zero.
TermiosFlags ParseSttyG(const std::string& text) {
  TermiosFlags flags{};
  EXPECT_EQ(std::sscanf(text.c_str(), "%lx:%lx:%lx:%lx", &flags.iflag, &flags.oflag, &flags.cflag, &flags.lflag), 4)
      << text;
  return flags;
}

TEST(HarnessTermios, StartsCookedAndAgreesWithStty) {
  PtySession session(Shell("stty -g; exec sleep 30"));
  ASSERT_TRUE(session.WaitFor([&] { return session.Output().find("\r\n") != std::string::npos; }, kTimeout));
  const std::string before = session.SttyG();
  // The harness must produce the same text as stty itself, character for character.
  EXPECT_EQ(session.Output().substr(0, session.Output().find("\r\n")), before);
  const TermiosFlags flags = ParseSttyG(before);
  EXPECT_EQ(flags.lflag & (ICANON | ECHO | ISIG), unsigned{ICANON | ECHO | ISIG});
  EXPECT_EQ(flags.iflag & ICRNL, unsigned{ICRNL});
  EXPECT_EQ(flags.oflag & (OPOST | ONLCR), unsigned{OPOST | ONLCR});
}

TEST(HarnessTermios, WhatTheProgramLeftIsReadableAfterItEnds) {
  // Every session starts cooked (checked above), so raw settings can only be what the program left.
  PtySession session(Shell("stty raw -echo"));
  ASSERT_TRUE(session.WaitForExit(kTimeout));
  // If stty had failed, the flags below would say nothing about what a program leaves behind.
  ASSERT_EQ(session.ExitStatus(), 0);
  EXPECT_EQ(ParseSttyG(session.SttyG()).lflag & (ICANON | ECHO), 0u);
}

// ---------------------------------------------------------------------------------------------

TEST(HarnessRedirect, StdinAndStdoutCanBeFilesWhileTheTerminalStays) {
  // The process ID keeps test processes running at the same time from sharing files.
  const std::string stem = testing::TempDir() + "harness_" + std::to_string(getpid());
  // cat links the two files, while /dev/tty opens the controlling terminal whatever the
  // redirections are. "on-tty" must therefore show on the screen and not in the output file.
  PtyOptions options = Shell("cat; printf on-tty >/dev/tty");
  options.stdin_is_pty = false;
  options.stdin_file = stem + ".in";
  options.stdout_is_pty = false;
  options.stdout_file = stem + ".out";
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the program starts.
  std::ofstream(options.stdin_file) << "from-file\n";
  {
    PtySession session(options);
    ASSERT_TRUE(session.WaitForExit(kTimeout));
    EXPECT_EQ(session.ExitStatus(), 0);
    EXPECT_EQ(session.RowUtf8(1).substr(0, 7), "on-tty ");
  }
  EXPECT_EQ(ReadFile(options.stdout_file), "from-file\n");
  std::remove(options.stdin_file.c_str());
  std::remove(options.stdout_file.c_str());
}

TEST(HarnessSession, LeaderOrOnlyOwnGroupAsAsked) {
  struct Case {
    bool new_session;
    const char* expected;
  };
  // Without a new session the program still leads its own process group but belongs to a session
  // led by another process. The blank at the end of each expected text makes sure nothing follows
  // it on the row.
  const Case cases[] = {{true, "leader,own-group "}, {false, "member,own-group "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Fields 5 and 6 of /proc/PID/stat are the process group and the session.
    PtyOptions options = Shell(
        "set -- $(cat /proc/$$/stat); [ \"$6\" = $$ ] && printf leader || printf member;"
        " [ \"$5\" = $$ ] && printf ,own-group");
    options.new_session = c.new_session;
    PtySession session(options);
    ASSERT_TRUE(session.WaitForExit(kTimeout));
    EXPECT_EQ(session.RowUtf8(1).substr(0, std::string_view(c.expected).size()), c.expected);
  }
}

}  // namespace
}  // namespace tests
