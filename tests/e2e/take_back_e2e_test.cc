// After a command: the menu comes back exactly, whatever state, size or screen the command left.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/menu_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/temp_dir.h"

namespace tests {
namespace {

using namespace menu_session;  // NOLINT: the shared fixture and checks

// What a game prints on the screen before it leaves its state behind, so the bytes can be told apart.
constexpr std::string_view kGameMarker = "SPIEL-ENDE";

class TakeBack : public MenuTest {
 protected:
  // A game that prints `bytes` (printf's escapes) and ends; the exit password is one nobody types.
  void WriteGame(std::string_view bytes) {
    dir_.Write("game", "#!/bin/sh\nprintf '" + std::string(kGameMarker) + std::string(bytes) + "'\n: > ran\n");
    std::filesystem::permissions(dir_ / "game", std::filesystem::perms::owner_all);
    dir_.Write("quamenu.dat", "./game\r\ngeheim\r\n./game\r\n");
  }
  // A game that runs until the test creates "go".
  void WriteHeldGame() {
    dir_.Write("game", "#!/bin/sh\n: > started\nuntil [ -e go ]; do sleep 0.02; done\nprintf '" +
                           std::string(kGameMarker) + "'\n: > ran\n");
    std::filesystem::permissions(dir_ / "game", std::filesystem::perms::owner_all);
    dir_.Write("quamenu.dat", "./game\r\ngeheim\r\n./game\r\n");
  }
  bool Exists(std::string_view name) const { return std::filesystem::exists(dir_ / name); }

  // The menu drawn again after the game: the game's output read (its marker covers some cells, so the menu
  // shows only once repainted after it), not merely its file written, which can come before.
  bool MenuBackAfterGame() const { return Exists("ran") && !AfterGame().empty() && MenuDifferences(1).empty(); }
  // Enter on the first entry, and the menu back once the game ran.
  void RunGameAndAwaitMenu() {
    session_->Type("\r");
    ASSERT_TRUE(session_->WaitFor([&] { return MenuBackAfterGame(); }, kTimeout)) << MenuDifferences(1);
    ExpectMenu(1);
  }
  // The bytes the menu wrote after the game's output.
  std::string AfterGame() const {
    const std::string& output = session_->Output();
    const size_t at = output.rfind(kGameMarker);
    return at == std::string::npos ? std::string() : output.substr(at);
  }
};

struct LeftState {
  const char* name;
  const char* bytes;  // as printf reads them
};

// Each one a state a game can leave that changes how the menu's bytes are drawn; the last all at once.
const LeftState kDrawingStates[] = {
    {"InsertMode", "\\033[4h"},
    {"OriginModeAndScrollRegion", "\\033[5;20r\\033[?6h"},
    {"LineDrawingInG0", "\\033(0"},
    {"LineDrawingShiftedInThroughG1", "\\033)0\\016"},
    {"ReverseVideo", "\\033[?5h"},
    {"AlternateScreen", "\\033[?1049h\\033[2Jim zweiten Bild"},
    {"NoAutoWrap", "\\033[?7l"},
    {"Attributes", "\\033[1;4;5;7;31;42m"},
    {"CursorKeysAndKeypad", "\\033[?1h\\033="},
    {"AllAtOnce",
     "\\033[?1049h\\033(0\\033)0\\016\\033[4h\\033[5;20r\\033[?6h\\033[?5h\\033[?7l\\033[1;5;7m\\033[?1h\\033="},
};

void PrintTo(const LeftState& c, std::ostream* os) { *os << c.name; }

class TakeBackState : public TakeBack, public testing::WithParamInterface<LeftState> {};

TEST_P(TakeBackState, MenuComesBackExactlyAlsoAfterDownAndAWrongPassword) {
  WriteGame(GetParam().bytes);
  Start(MenuOptions(dir_));
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  ASSERT_NO_FATAL_FAILURE(RunGameAndAwaitMenu());
  session_->Type("\x1b[B");
  EXPECT_TRUE(AwaitMenu(2)) << MenuDifferences(2);
  ExpectMenu(2);
  session_->Type("\r");
  ASSERT_TRUE(AwaitPasswordPrompt(*session_));
  session_->Type("x\r");
  EXPECT_TRUE(AwaitMenu(1)) << MenuDifferences(1);
  ExpectMenu(1);
  EXPECT_EQ(session_->ExitStatus(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(States, TakeBackState, testing::ValuesIn(kDrawingStates), CaseName<LeftState>);

struct InputState {
  const char* name;
  const char* term;
  const char* left;       // as printf reads them
  const char* undone_by;  // what the menu must send after the game, before its first cell
};

// States that change how keys arrive, which libvterm does not model: the bytes are checked.
const InputState kInputStates[] = {
    {"Mouse", "xterm-256color", "\\033[?1000h\\033[?1003h\\033[?1006h", "\x1b[?1003l"},
    {"BracketedPaste", "xterm-256color", "\\033[?2004h", "\x1b[?2004l"},
    {"FocusEvents", "xterm-256color", "\\033[?1004h", "\x1b[?1004l"},
    {"ApplicationKeypad", "xterm-256color", "\\033=", "\x1b>"},
    {"ModifyOtherKeys", "xterm-256color", "\\033[>4;2m", "\x1b[>4m"},
    {"LinuxConsoleMouse", "linux", "\\033[?1000h", "\x1b[?1000l"},
};

void PrintTo(const InputState& c, std::ostream* os) { *os << c.name; }

class TakeBackInput : public TakeBack, public testing::WithParamInterface<InputState> {};

TEST_P(TakeBackInput, IsUndoneBeforeTheFirstCell) {
  const InputState& c = GetParam();
  WriteGame(c.left);
  Start(MenuOptions(dir_, c.term));
  bold_is_bright_ = std::string_view(c.term) == "linux";
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  ASSERT_NO_FATAL_FAILURE(RunGameAndAwaitMenu());
  const std::string after = AfterGame();
  const size_t undo = after.find(c.undone_by);
  ASSERT_NE(undo, std::string::npos) << "not undone after the game";
  // The first cell of the repaint is the title box's corner.
  EXPECT_LT(undo, after.find("\u2554"));
}

INSTANTIATE_TEST_SUITE_P(States, TakeBackInput, testing::ValuesIn(kInputStates), CaseName<InputState>);

// ---------------------------------------------------------------------------------------------
// A resize while the game runs, which the menu is not told of.

struct SizeCase {
  const char* name;
  int rows;
  int cols;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class TakeBackSize : public TakeBack, public testing::WithParamInterface<SizeCase> {};

TEST_P(TakeBackSize, MenuIsDrawnForTheNewSizeAsOnAFreshStart) {
  const SizeCase& c = GetParam();
  WriteHeldGame();
  Start(MenuOptions(dir_));
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  session_->Type("\r");
  ASSERT_TRUE(session_->WaitFor([&] { return Exists("started"); }, kTimeout));
  ASSERT_TRUE(session_->Resize(c.rows, c.cols)) << session_->last_error();
  dir_.Write("go", "");
  EXPECT_TRUE(session_->WaitFor([&] { return MenuBackAfterGame(); }, kTimeout)) << MenuDifferences(1);
  const std::string after_game = MenuDifferences(1);

  // The same size from the start.
  PtyOptions options = MenuOptions(dir_);
  options.rows = c.rows;
  options.cols = c.cols;
  Start(options);
  EXPECT_TRUE(AwaitMenu(1)) << MenuDifferences(1);
  EXPECT_EQ(after_game, "");
}

// Larger: centred; smaller: as many rows and columns cut on each side, the odd one at the bottom and the
// right, so that on 25x6 the box with all three entries and its shadow is what shows.
INSTANTIATE_TEST_SUITE_P(Sizes, TakeBackSize,
                         testing::Values(SizeCase{"Larger30x100", 30, 100}, SizeCase{"Smaller24x80", 24, 80},
                                         SizeCase{"Smaller20x60", 20, 60}, SizeCase{"Smaller6x25", 6, 25}),
                         CaseName<SizeCase>);

TEST_F(TakeBack, SmallestTerminalShowsTheBoxWithAllEntries) {
  PtyOptions options = MenuOptions(dir_);
  options.rows = 6;
  options.cols = 25;
  Start(options);
  // Grid rows 10-15 and columns 28-52: the box from its top line to its shadow.
  for (int entry = 1; entry <= 3; ++entry) {
    ASSERT_TRUE(session_->WaitForText(entry + 1, 2, kEntries[entry - 1], kTimeout)) << session_->RowUtf8(entry + 1);
  }
  // Appended piece by piece: g++ 12 warns wrongly (-Wrestrict) on literal + string at -O3.
  std::u32string top(1, U'\u250C');
  top.append(20, U'\u2500').append(U"\u2510\u2593\u2593\u2593");
  EXPECT_EQ(session_->RowText(1), top);
  EXPECT_EQ(session_->RowText(6).substr(1, 22), std::u32string(22, U'\u2592'));
}

// ---------------------------------------------------------------------------------------------
// The game's screen after it ends with the cursor on row 25, and a fatal error right after.

TEST_F(TakeBack, LineEndsScrollWhatTheGameLeftNotTheOldMenu) {
  // Thirteen lines on rows 13-25, the cursor after the last; then a second command over 124 characters.
  dir_.Write("lines",
             "#!/bin/sh\nprintf '\\033[2J\\033[13;1H'\n"
             "i=1; while [ $i -lt 13 ]; do echo \"Spielzeile $i\"; i=$((i+1)); done\nprintf 'Spielzeile 13'\n");
  std::filesystem::permissions(dir_ / "lines", std::filesystem::perms::owner_all);
  dir_.Write("quamenu.dat", "./lines " + std::string(125, 'x') + "\r\ngeheim\r\n./lines\r\n");
  Start(MenuOptions(dir_));
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  session_->Type("\r");
  const std::u32string message = U"Unzul\u00E4ssiger Funktionsaufruf";
  // One line end at the take-back and three in the report and its prompt move rows 1-24 up by four.
  ASSERT_TRUE(session_->WaitForText(24, 1, kPrompt, kTimeout)) << session_->RowUtf8(24);
  EXPECT_TRUE(ReportOn(*session_, 22, message)) << session_->RowUtf8(22);
  for (int line = 1; line <= 12; ++line) {
    const std::string text = "Spielzeile " + std::to_string(line);
    EXPECT_EQ(Cells(*session_, 8 + line, 1, 14),
              std::u32string(text.begin(), text.end()) + std::u32string(14 - text.size(), U' '))
        << "row " << 8 + line;
  }
  for (const int row : {21, 23}) EXPECT_EQ(Cells(*session_, row, 1, 80), std::u32string(80, U' ')) << "row " << row;
  EXPECT_EQ(Cells(*session_, 25, 1, 13), U"Spielzeile 13") << "row 25 never scrolls";
  for (int row = 1; row <= 8; ++row) EXPECT_EQ(Cells(*session_, row, 1, 80), std::u32string(80, U' ')) << "row " << row;
  ASSERT_TRUE(AnswerPrompt());
  EXPECT_EQ(session_->ExitStatus(), 0);
}

// The shell's prompt after the exit password: on an all-black terminal, at its top-left corner, not at
// the grid's first cell in the middle of a larger one.
TEST_F(TakeBack, PasswordExitLeavesTheCursorAtTheTerminalsTopLeft) {
  WriteGame("");
  PtyOptions options = MenuOptions(dir_);
  options.rows = 30;
  options.cols = 100;
  Start(options);
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  ASSERT_TRUE(OpenPasswordPrompt(*session_));
  session_->Type("geheim\r");
  ASSERT_TRUE(session_->WaitForExit(kTimeout));
  EXPECT_EQ(session_->ExitStatus(), 0);
  const CursorView cursor = session_->GetCursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, 1);
  EXPECT_EQ(cursor.col, 1);
  for (int row = 1; row <= 30; ++row) {
    for (int col = 1; col <= 100; ++col) {
      const CellView cell = session_->Cell(row, col);
      ASSERT_TRUE(cell.glyph == U' ' && (cell.bg == 0 || cell.bg_default)) << row << "," << col;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The PC palette where TERM names 16 colours: set for the menu, the terminal's own while a game runs.

TEST_F(TakeBack, PaletteIsTheTerminalsOwnWhileTheGameRuns) {
  WriteGame("");
  Start(MenuOptions(dir_, "xterm"));
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  ASSERT_NO_FATAL_FAILURE(RunGameAndAwaitMenu());
  const std::string& output = session_->Output();
  const size_t game = output.rfind(kGameMarker);
  const size_t set_before = output.find("\x1b]4;0;#000000;1;#aa0000;");
  const size_t given_back = output.rfind("\x1b]104\a", game);
  const size_t set_again = output.find("\x1b]4;", game);
  ASSERT_NE(set_before, std::string::npos);
  ASSERT_NE(given_back, std::string::npos);
  EXPECT_LT(set_before, given_back);
  EXPECT_NE(set_again, std::string::npos);
}

}  // namespace
}  // namespace tests
