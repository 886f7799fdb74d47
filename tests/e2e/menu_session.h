// The menu as a user sees it in the pseudo-terminal: the expected screen built from the menu's screen
// table, the comparison cell by cell (centred or clipped), the report over it, and a running menu.
#ifndef TESTS_E2E_MENU_SESSION_H_
#define TESTS_E2E_MENU_SESSION_H_

#include <gtest/gtest.h>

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

#include "console/cp437.h"
#include "menu/menu_layout.h"
#include "menu/menu_screen.h"
#include "tests/e2e/e2e_driver.h"
#include "tests/e2e/menu_keys.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/temp_dir.h"

namespace tests::menu_session {

using namespace e2e;  // NOLINT: the shared driver

// PC background 11 shows as cyan, 3.
constexpr int kHighlightShown = 3;

constexpr std::u32string_view kTitle = U"Z A H L E N - Q U A R T O N - A U S W A H L M E N U    Version 1.0";
constexpr std::array<std::u32string_view, 3> kEntries = {U"      QUARTON       ", U"      PASSWORD      ",
                                                         U"   System beenden   "};
constexpr std::u32string_view kLocation = U" in Modul QUASTART an Adresse ";
constexpr std::u32string_view kPrompt = U"Beliebige Taste zum Fortsetzen dr\u00FCcken";

// A game command that wipes the terminal (so only a full repaint can bring the menu back) and
// leaves a mark that it ran. One word: the menu splits the game line at its first blank.
inline void WriteWipingLaunchFile(const TempDir& dir, std::string_view name) {
  dir.Write("wipe", "#!/bin/sh\nprintf '\\033[0m\\033[H\\033[2J'\n: > ran\n");
  std::filesystem::permissions(dir / "wipe", std::filesystem::perms::owner_all);
  // A password that nobody typed, so the menu comes back instead of ending.
  dir.Write(name, "./wipe\r\ngeheim\r\n./wipe\r\n");
}

// The wipe's bytes read from the terminal: from then on the menu shows only once it was drawn again.
// Its file "ran" can appear before the harness has read them.
inline bool WipeRead(const PtySession& session) {
  return session.Output().find("\x1b[0m\x1b[H\x1b[2J") != std::string::npos;
}

inline PtyOptions MenuOptions(const TempDir& dir, std::string_view term = "xterm-256color") {
  PtyOptions options;
  options.argv = {QUASTART_PATH};
  options.env = TerminalEnvironment(term);
  options.cwd = dir.path();
  return options;
}

// The termios a fresh pty of the harness has, before any program touched it.
inline std::string PristineSttyG() {
  PtyOptions options;
  options.argv = {"/bin/true"};
  options.env = TerminalEnvironment("xterm-256color");
  PtySession session(options);
  EXPECT_TRUE(session.WaitForExit(kTimeout));
  return session.SttyG();
}

template <NamedCase Case>
std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.name;
}

// ---------------------------------------------------------------------------------------------
// The expected screen, built from the menu's screen table.

struct ExpectedCell {
  char32_t glyph = U' ';
  int fg = 0;
  int bg = 0;
};
using ExpectedGrid = std::array<std::array<ExpectedCell, kCols>, kRows>;

// The lines whose wording the menu chooses: its own texts, as the terminal shows their code page 437.
struct FreeLines {
  std::u32string notice;  // row 22, columns 1-78
  std::u32string author;  // row 23, columns 15-63
};

inline std::u32string Shown(std::string_view text) {
  std::u32string shown;
  for (const char c : text) shown += console::kCp437ToUnicode[static_cast<uint8_t>(c)];
  return shown;
}

inline FreeLines MenuFreeLines() { return {Shown(menu::kNoticeLine), Shown(menu::kAuthorLine)}; }

// Cells from (row, first) to (row_to, last); a one-glyph text fills them, a longer one spans them.
struct Region {
  int row;
  int row_to;
  int first;
  int last;
  std::u32string text;
  int fg;
  int bg;
};

inline std::vector<Region> MenuRegions(int selection) {
  const FreeLines lines = MenuFreeLines();
  const auto entry_bg = [&](int entry) { return entry == selection ? kHighlightShown : 7; };
  // In paint order: later regions win where they overlap.
  return {
      {1, 1, 1, 1, U"\u2554", 0, 7},    // 201
      {1, 1, 2, 79, U"\u2550", 0, 7},   // 205
      {1, 1, 80, 80, U"\u2557", 0, 7},  // 187
      {2, 2, 1, 80, U" ", 0, 7},
      {2, 2, 1, 1, U"\u2551", 0, 7},  // 186
      {2, 2, 80, 80, U"\u2551", 0, 7},
      {2, 2, 8, 73, std::u32string(kTitle), 0, 7},
      {3, 3, 1, 1, U"\u255A", 0, 7},  // 200
      {3, 3, 2, 79, U"\u2550", 0, 7},
      {3, 3, 80, 80, U"\u255D", 0, 7},    // 188
      {4, 21, 1, 80, U"\u2593", 8, 7},    // 178
      {10, 10, 28, 28, U"\u250C", 0, 7},  // 218
      {10, 10, 29, 48, U"\u2500", 0, 7},  // 196
      {10, 10, 49, 49, U"\u2510", 0, 7},  // 191
      {11, 13, 28, 28, U"\u2502", 0, 7},  // 179
      {11, 13, 49, 49, U"\u2502", 0, 7},
      {11, 11, 29, 48, std::u32string(kEntries[0]), 0, entry_bg(1)},
      {12, 12, 29, 48, std::u32string(kEntries[1]), 0, entry_bg(2)},
      {13, 13, 29, 48, std::u32string(kEntries[2]), 0, entry_bg(3)},
      {14, 14, 28, 28, U"\u2514", 0, 7},  // 192
      {14, 14, 29, 48, U"\u2500", 0, 7},
      {14, 14, 49, 49, U"\u2518", 0, 7},  // 217
      {11, 14, 50, 50, U"\u2592", 8, 0},  // 177
      {15, 15, 29, 50, U"\u2592", 8, 0},
      {22, 22, 1, 80, U" ", 6, 7},
      {22, 22, 1, 78, lines.notice, 6, 7},
      {23, 23, 1, 80, U" ", 0, 7},
      {23, 23, 15, 63, lines.author, 0, 7},
      {24, 25, 1, 80, U" ", 0, 0},
  };
}

inline ExpectedGrid ExpectedMenu(int selection) {
  ExpectedGrid grid{};
  for (const Region& region : MenuRegions(selection)) {
    const int width = region.last - region.first + 1;
    if (region.text.size() != 1 && static_cast<int>(region.text.size()) != width) {
      ADD_FAILURE() << "row " << region.row << ": " << region.text.size() << " glyphs for " << width << " cells";
      continue;
    }
    for (int row = region.row; row <= region.row_to; ++row) {
      for (int col = region.first; col <= region.last; ++col) {
        const char32_t glyph = region.text.size() == 1 ? region.text[0] : region.text[col - region.first];
        grid[row - 1][col - 1] = {glyph, region.fg, region.bg};
      }
    }
  }
  return grid;
}

// ---------------------------------------------------------------------------------------------
// The terminal's cells compared with the grid, which stands centred on a larger terminal.

inline std::string CellText(const CellView& cell, int fg) {
  std::ostringstream text;
  text << "U+" << std::hex << static_cast<uint32_t>(cell.glyph) << std::dec << " " << fg << " on " << cell.bg
       << (cell.fg_default ? " (default fg)" : "") << (cell.bg_default ? " (default bg)" : "")
       << (cell.blink ? " blink" : "") << (cell.reverse ? " reverse" : "");
  return text.str();
}

// How a test reads a cell: as the terminal holds it, or with what a terminal's colours stand for.
using CellReading = CellView (*)(CellView);
inline CellView AsHeld(CellView cell) { return cell; }

// Each grid cell that differs and each margin cell that is not black; empty when all match.
// Never the terminal's default colours: a user's terminal may be black on white.
inline std::string GridDifferences(const PtySession& session, const ExpectedGrid& expected, bool bold_is_bright,
                                   CellReading read = AsHeld) {
  const Frame frame = FrameOf(session);
  std::ostringstream report;
  int count = 0;
  for (int row = 1; row <= session.screen().rows(); ++row) {
    for (int col = 1; col <= session.screen().cols(); ++col) {
      const CellView cell = read(session.Cell(row, col));
      const int fg = PcForeground(cell, bold_is_bright);
      const int grid_row = row - frame.top;
      const int grid_col = col - frame.left;
      const bool in_grid = grid_row >= 1 && grid_row <= kRows && grid_col >= 1 && grid_col <= kCols;
      bool matches = !cell.fg_default && !cell.bg_default && !cell.blink && !cell.reverse;
      std::string wanted = "black margin";
      if (in_grid) {
        const ExpectedCell& want = expected[grid_row - 1][grid_col - 1];
        matches = matches && cell.glyph == want.glyph && fg == want.fg && cell.bg == want.bg;
        std::ostringstream text;
        text << "U+" << std::hex << static_cast<uint32_t>(want.glyph) << std::dec << " " << want.fg << " on "
             << want.bg;
        wanted = text.str();
      } else {
        matches = matches && cell.glyph == U' ' && cell.bg == 0;
      }
      if (!matches && ++count <= 8) {
        report << "cell " << row << "," << col << ": " << CellText(cell, fg) << ", want " << wanted << "\n";
      }
    }
  }
  if (count > 8) report << "... " << count << " cells differ\n";
  return report.str();
}

inline std::u32string Cells(const PtySession& session, int row, int first, int length) {
  const Frame frame = FrameOf(session);
  return session.RowText(row + frame.top).substr(first - 1 + frame.left, length);
}

// The one oracle of "the menu is shown": every cell as the screen table wants it with the bar on
// `selection`, the margins black; empty when so.
inline std::string MenuDifferences(const PtySession& session, int selection, bool bold_is_bright = false) {
  return GridDifferences(session, ExpectedMenu(selection), bold_is_bright);
}

// Shown as every paint leaves it, the cursor hidden: the bar on entry 1, unless told otherwise.
inline bool MenuShown(const PtySession& session, int selection = 1, bool bold_is_bright = false) {
  return !session.GetCursor().visible && MenuDifferences(session, selection, bold_is_bright).empty();
}

inline bool AwaitMenu(PtySession& session, int selection = 1, bool bold_is_bright = false) {
  return session.WaitFor([&] { return MenuShown(session, selection, bold_is_bright); }, kTimeout);
}

// The report of a fatal error, written over the menu.

template <typename Char>
inline bool IsAddress(std::basic_string_view<Char> text) {
  if (text.size() != 9) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const Char c = text[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (i == 4 ? c != ':' : !hex) return false;
  }
  return true;
}

// The report line on `row`, if it is there: the message, its location and a 4+4 hex address.
inline std::optional<std::u32string> ReportOn(const PtySession& session, int row, std::u32string_view message) {
  const std::u32string head = std::u32string(message) + std::u32string(kLocation);
  const std::u32string report = session.RowText(row).substr(0, head.size() + 9);
  if (!report.starts_with(head) || !IsAddress(std::u32string_view(report).substr(head.size()))) {
    return std::nullopt;
  }
  return report;
}

// Teletype output from column 1: the glyphs change, each cell keeps its colours.
inline ExpectedGrid WithText(ExpectedGrid grid, int row, std::u32string_view text) {
  for (size_t i = 0; i < text.size(); ++i) grid[row - 1][i].glyph = text[i];
  return grid;
}

// ---------------------------------------------------------------------------------------------
// A running menu.

class MenuTest : public testing::Test {
 protected:
  void Start(PtyOptions options) { session_.emplace(std::move(options)); }
  // Standard input from a file that holds `keys`, not from the terminal.
  void StartWithInputFile(std::string_view keys) {
    dir_.Write("in.txt", keys);
    PtyOptions options = MenuOptions(dir_);
    options.stdin_is_pty = false;
    options.stdin_file = dir_ / "in.txt";
    Start(options);
  }

  bool Highlighted(int selection) const {
    const Frame frame = FrameOf(*session_);
    for (int entry = 1; entry <= 3; ++entry) {
      const CellView first = session_->Cell(10 + entry + frame.top, 29 + frame.left);
      const CellView last = session_->Cell(10 + entry + frame.top, 48 + frame.left);
      const int want = entry == selection ? kHighlightShown : 7;
      if (first.bg != want || last.bg != want || Cells(*session_, 10 + entry, 29, 20) != kEntries[entry - 1]) {
        return false;
      }
    }
    return true;
  }

  // A paint goes out in one write, but the terminal may read it in pieces: complete once every cell is.
  void AwaitFirstPaint() {
    ASSERT_TRUE(session_->WaitFor([&] { return Highlighted(1) && MenuDifferences(1).empty(); }, kTimeout))
        << MenuDifferences(1);
  }

  std::string MenuDifferences(int selection) const {
    return GridDifferences(*session_, ExpectedMenu(selection), bold_is_bright_, read_cell_);
  }

  void ExpectMenu(int selection) {
    EXPECT_EQ(MenuDifferences(selection), "");
    EXPECT_FALSE(session_->GetCursor().visible);
  }

  bool AwaitMenu(int selection) {
    return session_->WaitFor([&] { return MenuDifferences(selection).empty(); }, kTimeout);
  }

  // The menu with the report written over it two rows below the entry `selection`, and the key
  // prompt two rows further down if one is expected.
  std::string ReportDifferences(int selection, std::u32string_view message, bool prompt) const {
    const int report_row = 12 + selection;
    const std::optional<std::u32string> report = ReportOn(*session_, report_row, message);
    if (!report) return "no report on row " + std::to_string(report_row) + ": " + session_->RowUtf8(report_row);
    ExpectedGrid expected = WithText(ExpectedMenu(selection), report_row, *report);
    if (prompt) expected = WithText(expected, report_row + 2, kPrompt);
    return GridDifferences(*session_, expected, bold_is_bright_, read_cell_);
  }

  // From the first paint: the cursor keys of `keys` walk the bar round both ends.
  void ExpectCursorKeysWrap(const CursorKeys& keys) {
    int step_number = 0;
    for (const CursorStep& step : kWrapSteps) {
      SCOPED_TRACE(testing::Message() << "step " << ++step_number << ", selection " << step.selection);
      session_->Type(step.up ? keys.up : keys.down);
      ASSERT_TRUE(session_->WaitFor([&] { return Highlighted(step.selection); }, kTimeout));
      ExpectMenu(step.selection);
    }
  }

  // From the first paint: each key of the table that reaches the program changes nothing, and the
  // menu still reads keys from where the bar was.
  void ExpectOtherKeysChangeNothing(bool under_wine) {
    // Away from entry 1, so that a key that restarted the menu would show.
    session_->Type("\x1b[B");
    ASSERT_TRUE(session_->WaitFor([&] { return Highlighted(2); }, kTimeout));
    for (const OtherKey& key : kOtherKeys) {
      if (under_wine && !key.under_wine) continue;
      SCOPED_TRACE(key.name);
      session_->Type(key.bytes);
      // Also lets a lone Esc time out before the next key arrives.
      session_->Pump(kSettle);
      EXPECT_EQ(session_->ExitStatus(), std::nullopt);
      ExpectMenu(2);
    }
    session_->Type("\x1b[B");
    EXPECT_TRUE(AwaitMenu(3)) << MenuDifferences(3);
  }

  // Presses a key until the prompt takes one, so no test waits out the pause by the clock.
  bool AnswerPrompt() { return AnswerKeyPrompt(*session_); }

  TempDir dir_{"quastart_e2e"};
  std::optional<PtySession> session_;
  bool bold_is_bright_ = false;
  CellReading read_cell_ = AsHeld;
};

}  // namespace tests::menu_session

#endif  // TESTS_E2E_MENU_SESSION_H_
