// The renderer, judged by what a terminal shows: its bytes fed into libvterm, the cells compared with the grid.
#include "console/vt/renderer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <string>

#include "console/cp437.h"
#include "console/vt/glyph_table.h"
#include "console/vt/terminal_profile.h"

namespace tests {
namespace {

using console::CellAttribute;
using console::CellIndex;
using console::ColourDepth;
using console::CursorPosition;
using console::Grid;
using console::ScreenCell;
using console::TerminalProfile;

// The VGA values of the PC colours 0-15: what the screen must show whatever the terminal's theme.
constexpr std::array<std::array<int, 3>, 16> kVga = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

// Returns the first PC colour whose channels each lie within the tolerance. The table's channel
// values are 0, 85, 170 and 255, at least 85 apart, so with the tolerances used here (0 and 10) at
// most one entry can match.
std::optional<int> NearestPc(std::array<int, 3> rgb, int tolerance) {
  for (int pc = 0; pc < 16; ++pc) {
    bool near = true;
    for (int channel = 0; channel < 3; ++channel)
      near = near && std::abs(kVga[pc][channel] - rgb[channel]) <= tolerance;
    if (near) return pc;
  }
  return std::nullopt;
}

// The fixed xterm 256-colour table: a 6x6x6 cube from 16, then 24 greys.
std::array<int, 3> CubeRgb(int index) {
  // The index must be 16 or more, which PcColour checks before calling. The greys run from 8 at
  // index 232 to 238 at index 255.
  if (index >= 232) {
    const int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
  }
  constexpr int kLevels[] = {0, 95, 135, 175, 215, 255};
  const int i = index - 16;
  // Red is the slowest digit in base 6, blue the fastest. Index 130 gives i = 114, digits 3, 1, 0
  // and so {175, 95, 0}. That is off PC colour 6, {170, 85, 0}, by 5, 10 and 0, so a tolerance
  // below 10 would lose it.
  return {kLevels[i / 36], kLevels[i / 6 % 6], kLevels[i % 6]};
}

// The PC colour a libvterm colour stands for under the depth the renderer was told to use;
// nothing for the terminal's default colours or a colour of another system.
std::optional<int> PcColour(const VTermColor& colour, ColourDepth depth) {
  // libvterm marks a default colour with a flag beside its RGB or indexed value, so the flags are
  // tested first. Otherwise a cell left in the default colours could pass for a PC colour.
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return std::nullopt;
  const bool indexed = VTERM_COLOR_IS_INDEXED(&colour);
  switch (depth) {
    case ColourDepth::kAnsi16: {
      if (!indexed || colour.indexed.idx > 15) return std::nullopt;
      const int ansi = colour.indexed.idx;  // red is bit 0, blue bit 2: swap them for the PC order
      // Bits 1 and 3 stay where they are. ANSI 1 becomes 4, {170, 0, 0} in kVga, ANSI 3 becomes 6,
      // and ANSI 12 becomes 9.
      return (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi >> 2) & 1);
    }
    case ColourDepth::kCube256:
      // Indexes below 16 follow the terminal's theme, so at this depth they count as a failure
      // even if the theme happens to show the right colour.
      if (!indexed || colour.indexed.idx < 16) return std::nullopt;
      return NearestPc(CubeRgb(colour.indexed.idx), 10);
    case ColourDepth::kTrueColour:
      if (indexed) return std::nullopt;
      // True colour can carry the VGA values unchanged, so the match must be exact.
      return NearestPc({colour.rgb.red, colour.rgb.green, colour.rgb.blue}, 0);
  }
  return std::nullopt;
}

// Both the wanted and the actual cell are reduced to this form and compared with ==. An unset
// colour differs from black, so a margin left in the terminal's default background is reported.
struct Shown {
  char32_t glyph;
  std::optional<int> foreground;
  std::optional<int> background;
  bool blink;
  int width;
  friend bool operator==(const Shown&, const Shown&) = default;
};

// "default" is printed for any unset colour, including one that PcColour could not match to the PC
// palette.
std::string Describe(const Shown& s) {
  const auto colour = [](std::optional<int> c) { return c ? std::to_string(*c) : std::string("default"); };
  return "U+" + std::to_string(static_cast<uint32_t>(s.glyph)) + " " + colour(s.foreground) + " on " +
         colour(s.background) + (s.blink ? " blink" : "") + " width " + std::to_string(s.width);
}

// A libvterm screen that counts the lines it scrolls off the top.
class VirtualTerminal {
 public:
  VirtualTerminal(int rows, int columns) : vt_(vterm_new(rows, columns)) {
    // The renderer's glyphs may be several bytes long; without UTF-8 mode each byte would be taken
    // as a character of its own.
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // libvterm keeps the pointer to this table, not a copy, so the table is static and outlives
    // every terminal. Callbacks left null are skipped.
    static constexpr VTermScreenCallbacks kCallbacks = [] {
      VTermScreenCallbacks callbacks{};
      callbacks.settermprop = &VirtualTerminal::SetTermProp;
      callbacks.sb_pushline = &VirtualTerminal::PushLine;
      return callbacks;
    }();
    vterm_screen_set_callbacks(screen_, &kCallbacks, this);
    // The screen has to be reset before its first use. The reset may already call SetTermProp,
    // which is harmless because the member initialisers have run before the constructor's body.
    vterm_screen_reset(screen_, 1);
  }
  ~VirtualTerminal() { vterm_free(vt_); }
  // A copy would free vt_ a second time, and the callbacks would still point at the first object.
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  // The parser's state lasts from one call to the next, so colours, the cursor and a pending wrap
  // carry over between draws, as on a real terminal.
  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void Resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }

  int rows() const {
    int rows = 0, columns = 0;
    vterm_get_size(vt_, &rows, &columns);
    return rows;
  }
  int columns() const {
    int rows = 0, columns = 0;
    vterm_get_size(vt_, &rows, &columns);
    return columns;
  }

  // 1-based, as the renderer counts.
  Shown At(int row, int column, ColourDepth depth) const {
    VTermScreenCell cell{};
    // libvterm counts from 0, so At(1, 1) reads its position {0, 0}.
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    const char32_t glyph = cell.chars[0] == 0 ? U' ' : cell.chars[0];  // an erased cell holds no character
    return {glyph, PcColour(cell.fg, depth), PcColour(cell.bg, depth), cell.attrs.blink != 0, cell.width};
  }

  // After a character in the last column libvterm keeps the cursor in that column with the wrap
  // pending, so the result never lies beyond the terminal's width.
  CursorPosition cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.row + 1, pos.col + 1};
  }
  bool cursor_visible() const { return cursor_visible_; }
  int scrolled_lines() const { return scrolled_lines_; }

 private:
  // Returning 1 accepts the property. Properties other than cursor visibility are accepted too,
  // but not recorded.
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<VirtualTerminal*>(user)->cursor_visible_ = value->boolean != 0;
    return 1;
  }
  // libvterm calls this when a line leaves the top of the screen for the scrollback, so an
  // unwanted wrap or line feed on the bottom row raises the count.
  static int PushLine(int, const VTermScreenCell*, void* user) {
    ++static_cast<VirtualTerminal*>(user)->scrolled_lines_;
    return 1;
  }

  VTerm* vt_;
  // Belongs to vt_ and is released with it by vterm_free.
  VTermScreen* screen_;
  bool cursor_visible_ = true;
  int scrolled_lines_ = 0;
};

console::GlyphTable GlyphsFor(const TerminalProfile& profile) {
  switch (profile.glyphs) {
    case console::GlyphSet::kUtf8:
      return console::Utf8Glyphs();
    case console::GlyphSet::kLatin1:
      return console::Latin1Glyphs();
    case console::GlyphSet::kAscii:
      return console::AsciiGlyphs();
  }
  return {};
}

// What a terminal must show for a grid cell.
Shown Expected(const ScreenCell& cell, const TerminalProfile& profile) {
  const char32_t glyph = profile.glyphs == console::GlyphSet::kUtf8
                             ? console::kCp437ToUnicode[cell.code]
                             : static_cast<char32_t>(console::AsciiStandIn(cell.code));
  // The Linux console shows blink as a bright background, so a blinking cell is drawn steady.
  const bool blink = cell.attribute.blink() && !profile.linux_console();
  // Width 1 is demanded for every code: a glyph that the terminal spreads over two cells counts as
  // wrong even when its colours are right.
  return {glyph, cell.attribute.foreground(), cell.attribute.background(), blink, 1};
}

// Where the grid's top-left cell stands: centred on a larger terminal, and on a smaller one as many rows
// (columns) cut above (left) as below (right), the odd one at the bottom (right).
int Offset(int terminal_size, int grid_size) { return (terminal_size - grid_size) / 2; }

// Cells where the terminal differs from the grid, centred or clipped; margins must be black blanks.
std::string Differences(const VirtualTerminal& terminal, const Grid& grid, const TerminalProfile& profile) {
  // The offset is negative on a smaller terminal. With 20 rows, (20 - 25) / 2 truncates to -2, so
  // terminal rows 1 to 20 show grid rows 3 to 22: two rows are cut above and three below. With 30
  // rows it is 2, and the grid starts on terminal row 3.
  const int top = Offset(terminal.rows(), console::kRows);
  const int left = Offset(terminal.columns(), console::kColumns);
  const Shown margin{U' ', 0, 0, false, 1};
  std::string out;
  int count = 0;
  // The loops walk the terminal, not the grid, so margins are checked as well and grid cells that
  // fall outside a small terminal are skipped.
  for (int row = 1; row <= terminal.rows(); ++row) {
    for (int column = 1; column <= terminal.columns(); ++column) {
      const int grid_row = row - top;
      const int grid_column = column - left;
      const bool inside =
          grid_row >= 1 && grid_row <= console::kRows && grid_column >= 1 && grid_column <= console::kColumns;
      const Shown want = inside ? Expected(grid[CellIndex(grid_row, grid_column)], profile) : margin;
      const Shown got = terminal.At(row, column, profile.colours);
      if (want == got) continue;
      // All differences are counted but only the first eight are spelled out. An empty result
      // means that the whole terminal matches, which is what the callers compare with.
      if (count++ < 8) {
        out += std::to_string(row) + "," + std::to_string(column) + ": want " + Describe(want) + ", got " +
               Describe(got) + "\n";
      }
    }
  }
  if (count > 8) out += "... " + std::to_string(count - 8) + " more\n";
  return out;
}

Grid RandomGrid(std::mt19937& random) {
  // The standard does not allow uint8_t as a distribution's type, so the draw is an int and is
  // narrowed afterwards. Drawing from 0 to 255 covers control codes, blinking attributes and cells
  // with equal foreground and background.
  std::uniform_int_distribution<int> byte(0, 255);
  Grid grid;
  for (ScreenCell& cell : grid) {
    cell = {static_cast<uint8_t>(byte(random)), CellAttribute{static_cast<uint8_t>(byte(random))}};
  }
  return grid;
}

// The kinds of change the text screen makes: scattered cells, a printed run, a scroll of rows 1-24.
// Returns the cells it changed.
console::CellSet ChangeRandomly(Grid& grid, std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  const auto random_cell = [&] {
    return ScreenCell{static_cast<uint8_t>(byte(random)), CellAttribute{static_cast<uint8_t>(byte(random))}};
  };
  switch (std::uniform_int_distribution<int>(0, 2)(random)) {
    case 0: {
      console::CellSet changed;
      for (int n = std::uniform_int_distribution<int>(1, 40)(random); n > 0; --n) {
        const int index = std::uniform_int_distribution<int>(0, console::kRows * console::kColumns - 1)(random);
        grid[index] = random_cell();
        changed.Add(index);
      }
      return changed;
    }
    case 1: {
      const int start = std::uniform_int_distribution<int>(0, console::kRows * console::kColumns - 1)(random);
      const int end = std::min<int>(grid.size(), start + std::uniform_int_distribution<int>(1, 160)(random));
      const ScreenCell cell = random_cell();
      for (int i = start; i < end; ++i) grid[i] = {static_cast<uint8_t>(byte(random)), cell.attribute};
      return console::CellSet::Span(start, end - 1);
    }
    case 2:
      std::copy(grid.begin() + CellIndex(2, 1), grid.begin() + CellIndex(25, 1), grid.begin());
      std::fill(grid.begin() + CellIndex(24, 1), grid.begin() + CellIndex(25, 1), random_cell());
      return console::CellSet::Span(0, CellIndex(24, 80));
  }
  return console::kWholeGrid;
}

using console::Repeats;
using console::TerminalFamily;
constexpr TerminalProfile kAnsi{.colours = ColourDepth::kAnsi16};
constexpr TerminalProfile kCube{.colours = ColourDepth::kCube256};
constexpr TerminalProfile kTrue{.colours = ColourDepth::kTrueColour};
constexpr TerminalProfile kLinux{.colours = ColourDepth::kAnsi16,
                                 .family = TerminalFamily::kLinuxConsole,
                                 .repeats = Repeats::kNone,
                                 .erases_in_colour = true};
constexpr TerminalProfile kAsciiCube{.colours = ColourDepth::kCube256, .glyphs = console::GlyphSet::kAscii};
// tmux repeats only ASCII characters; GNU screen nothing.
constexpr TerminalProfile kTmux{
    .colours = ColourDepth::kCube256, .family = TerminalFamily::kTmux, .repeats = Repeats::kAsciiOnly};
// The only profile here that sets erases_in_colour, to false. The ScreenCentred case combines it
// with a terminal that has margins.
constexpr TerminalProfile kScreen{.colours = ColourDepth::kAnsi16,
                                  .family = TerminalFamily::kScreen,
                                  .repeats = Repeats::kNone,
                                  .erases_in_colour = false};

// The name becomes part of the test's name, so it must be unique in the list and made of letters,
// digits or underscores.
struct TerminalCase {
  const char* name;
  TerminalProfile profile;
  int rows;
  int columns;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

class RendererTest : public ::testing::TestWithParam<TerminalCase> {
 protected:
  // The renderer must be given the size that terminal_ was built with, because it places the grid
  // from that size alone and reads nothing back from the terminal.
  RendererTest() : renderer_(GetParam().profile, GlyphsFor(GetParam().profile)) {
    renderer_.Resize(GetParam().rows, GetParam().columns);
  }

  void Show(const Grid& grid, const console::CellSet& changed = console::kWholeGrid) {
    terminal_.Feed(renderer_.Draw(grid, changed));
  }

  VirtualTerminal terminal_{GetParam().rows, GetParam().columns};
  console::Renderer renderer_;
};

// The terminal must equal the model after every draw, told the changed cells or not, and never scroll or wrap.
TEST_P(RendererTest, TerminalAlwaysShowsTheGrid) {
  std::mt19937 random(20240601);
  Grid grid = RandomGrid(random);
  Show(grid);
  ASSERT_EQ(Differences(terminal_, grid, GetParam().profile), "") << "first draw";
  for (int step = 1; step <= 150; ++step) {
    const console::CellSet changed = ChangeRandomly(grid, random);
    Show(grid, step % 2 == 0 ? changed : console::kWholeGrid);
    ASSERT_EQ(Differences(terminal_, grid, GetParam().profile), "") << "after change " << step;
  }
  EXPECT_EQ(terminal_.scrolled_lines(), 0);
}

// Told which cells changed, the renderer sends the bytes it sends when it compares the whole grid: the
// set only spares it the cells between.
TEST_P(RendererTest, ChangedCellsSendWhatComparingTheWholeGridSends) {
  std::mt19937 random(4711);
  Grid grid = RandomGrid(random);
  console::Renderer comparing(GetParam().profile, GlyphsFor(GetParam().profile));
  comparing.Resize(GetParam().rows, GetParam().columns);
  const std::string first = renderer_.Draw(grid);
  ASSERT_EQ(first, comparing.Draw(grid));
  terminal_.Feed(first);
  for (int step = 1; step <= 100; ++step) {
    const console::CellSet changed = ChangeRandomly(grid, random);
    const std::string told = renderer_.Draw(grid, changed);
    ASSERT_EQ(told, comparing.Draw(grid)) << "after change " << step;
    terminal_.Feed(told);
  }
  EXPECT_EQ(Differences(terminal_, grid, GetParam().profile), "");
}

TEST_P(RendererTest, InvalidateRedrawsWhatSomethingElseDrew) {
  std::mt19937 random(7);
  const Grid grid = RandomGrid(random);
  Show(grid);
  // A child program clears in its own colours and writes at its own place.
  terminal_.Feed("\x1b[0;31;44m\x1b[2J\x1b[3;5Hchild output\r\n\x1b[0m$ ");
  // Without this call the renderer would still take the grid for what the terminal shows and send
  // nothing, as UnchangedGridSendsNothing demonstrates, and the child's output would stay.
  renderer_.Invalidate(GetParam().rows, GetParam().columns);
  Show(grid);
  EXPECT_EQ(Differences(terminal_, grid, GetParam().profile), "");
}

// After a command the terminal shows what the command left: a scroll of grid rows 1-24 moves that, not
// the grid's old cells, draws only the new bottom row of the grid's scrolling rows, and leaves the rest
// of the grid; the margins are blanked again, as after every Invalidate.
TEST_P(RendererTest, ScrollMovesWhatTheTerminalShows) {
  const int rows = GetParam().rows;
  const int columns = GetParam().columns;
  std::mt19937 random(13);
  Grid grid = RandomGrid(random);
  Show(grid);
  // A red background on every cell, which no margin may keep. Neighbouring rows get different
  // letters (row 1 B, row 25 Z, row 26 A), so that a row moved too far or not at all can be told
  // apart wherever the letters lie inside the grid.
  std::string command = "\x1b[0;37;41m\x1b[2J";
  for (int row = 1; row <= rows; ++row) {
    command +=
        "\x1b[" + std::to_string(row) + ";1H" + std::string(std::min(columns, 10), static_cast<char>('A' + row % 26));
  }
  terminal_.Feed(command + "\x1b[0m");
  // One extra row and column let the indexes count from 1 like the terminal's; index 0 is unused.
  std::vector<std::vector<Shown>> before(rows + 1, std::vector<Shown>(columns + 1));
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column)
      before[row][column] = terminal_.At(row, column, GetParam().profile.colours);
  }
  renderer_.Invalidate(rows, columns);
  // The grid is moved up first because Scroll receives it as it must look afterwards, new row 24
  // included.
  std::copy(grid.begin() + CellIndex(2, 1), grid.begin() + CellIndex(25, 1), grid.begin());
  std::fill(grid.begin() + CellIndex(24, 1), grid.begin() + CellIndex(25, 1), ScreenCell{' ', CellAttribute{0x1E}});
  terminal_.Feed(renderer_.Scroll(grid));

  const int top = Offset(rows, console::kRows);
  const int left = Offset(columns, console::kColumns);
  const int first = std::max(1, top + 1);  // terminal rows of the grid's rows 1-24
  // On a clipped terminal the row to be drawn is not grid row 24. With 20 rows top is -2, so first
  // is 1 and last is min(20, 22) = 20, which shows grid row 22. With 30 rows top is 2, and
  // terminal rows 3 to 26 scroll.
  const int last = std::min(rows, top + 24);
  const Shown black{U' ', 0, 0, false, 1};
  int wrong = 0;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      // Later rules overrule earlier ones. A cell starts as the command left it, takes the cell
      // below if it lies in the scrolled rows, turns black if it is margin, and comes from the
      // grid on the last scrolled row. Grid row 25, where visible, keeps the command's output.
      Shown want = before[row][column];
      if (row >= first && row < last) want = before[row + 1][column];
      const int grid_row = row - top;
      const int grid_column = column - left;
      const bool in_grid =
          grid_row >= 1 && grid_row <= console::kRows && grid_column >= 1 && grid_column <= console::kColumns;
      if (!in_grid) want = black;
      if (in_grid && row == last) want = Expected(grid[CellIndex(grid_row, grid_column)], GetParam().profile);
      const Shown got = terminal_.At(row, column, GetParam().profile.colours);
      // Every wrong cell is counted, but only the first four are reported.
      if (!(want == got) && ++wrong <= 4)
        ADD_FAILURE() << row << "," << column << ": want " << Describe(want) << ", got " << Describe(got);
    }
  }
}

TEST_P(RendererTest, UnchangedGridSendsNothing) {
  std::mt19937 random(11);
  const Grid grid = RandomGrid(random);
  Show(grid);
  // The range defaults to the whole grid, so the empty result has to come from comparing the cells
  // with those last drawn, not from being told that nothing changed.
  EXPECT_EQ(renderer_.Draw(grid), "");
}

TEST_P(RendererTest, CursorGoesToTheGridPosition) {
  const int top = Offset(GetParam().rows, console::kRows);
  const int left = Offset(GetParam().columns, console::kColumns);
  // Column 81 is the position just after a character in the last column; it must be shown at
  // column 80, not on the next row or in the margin.
  const CursorPosition cases[] = {{1, 1}, {12, 40}, {25, 80}, {25, 81}, {24, 81}};
  std::mt19937 random(3);
  Show(RandomGrid(random));  // leaves the terminal's wrap pending after its last column
  for (const CursorPosition at : cases) {
    SCOPED_TRACE(std::to_string(at.row) + "," + std::to_string(at.column));
    terminal_.Feed(renderer_.PlaceCursor(at));
    // On the 60x20 terminal top is -2 and left is -10, so {25, 80} maps to 23, 70 and is held at
    // 20, 60. On 100x30 it maps to 27, 90 and needs no limit.
    const CursorPosition want{std::clamp(top + at.row, 1, GetParam().rows),
                              std::clamp(left + std::min(at.column, console::kColumns), 1, GetParam().columns)};
    EXPECT_EQ(terminal_.cursor(), want);
    // GridPosition is checked from the terminal position, not against the original one, since
    // clipping loses information: 20, 60 on the 60x20 terminal gives {22, 70}, although the cursor
    // was asked for at {25, 80}.
    EXPECT_EQ(renderer_.GridPosition(want.row, want.column),
              (CursorPosition{std::clamp(want.row - top, 1, console::kRows),
                              std::clamp(want.column - left, 1, console::kColumns)}));
  }
  // Hiding comes first because cursor_visible_ starts out true; otherwise a ShowCursor that sent
  // nothing would pass.
  terminal_.Feed(renderer_.HideCursor());
  EXPECT_FALSE(terminal_.cursor_visible());
  terminal_.Feed(renderer_.ShowCursor());
  EXPECT_TRUE(terminal_.cursor_visible());
  EXPECT_EQ(terminal_.scrolled_lines(), 0);
}

// Every TEST_P above runs once for each entry. At 81x26 and 80x24 both offsets are 0, so the whole
// difference in size falls at the right and the bottom: a margin of one column and one row, or a
// grid row 25 that is cut off.
INSTANTIATE_TEST_SUITE_P(
    Terminals, RendererTest,
    ::testing::Values(TerminalCase{"Ansi16", kAnsi, 25, 80}, TerminalCase{"Cube256", kCube, 25, 80},
                      TerminalCase{"TrueColour", kTrue, 25, 80}, TerminalCase{"LinuxConsole", kLinux, 25, 80},
                      TerminalCase{"AsciiGlyphs", kAsciiCube, 25, 80}, TerminalCase{"Centred100x30", kCube, 30, 100},
                      TerminalCase{"Centred81x26", kTrue, 26, 81}, TerminalCase{"Clipped60x20", kAnsi, 20, 60},
                      TerminalCase{"LinuxCentred", kLinux, 30, 100}, TerminalCase{"Clipped25x6", kCube, 6, 25},
                      TerminalCase{"Clipped80x24", kAnsi, 24, 80}, TerminalCase{"Tmux", kTmux, 25, 80},
                      TerminalCase{"Screen", kScreen, 25, 80}, TerminalCase{"ScreenCentred", kScreen, 30, 100}),
    [](const ::testing::TestParamInfo<TerminalCase>& param_info) { return param_info.param.name; });

Grid Uniform(ScreenCell cell) {
  Grid grid;
  grid.fill(cell);
  return grid;
}

TEST(RendererOutputTest, BottomRightCellScrollsNothing) {
  VirtualTerminal terminal(25, 80);
  console::Renderer renderer(kCube, console::Utf8Glyphs());
  Grid grid = Uniform({'.', CellAttribute{0x07}});
  // Row 1 is unlike the rest, so if the terminal scrolled by one line the comparison would show it
  // as well as the count.
  for (int column = 1; column <= 80; ++column) grid[CellIndex(1, column)] = {'1', CellAttribute{0x1F}};
  terminal.Feed(renderer.Draw(grid));
  grid[CellIndex(25, 80)] = {'Z', CellAttribute{0x4E}};
  terminal.Feed(renderer.Draw(grid));
  grid[CellIndex(25, 1)] = {'A', CellAttribute{0x4E}};  // the next change after the pending wrap
  terminal.Feed(renderer.Draw(grid));
  EXPECT_EQ(Differences(terminal, grid, kCube), "");
  EXPECT_EQ(terminal.scrolled_lines(), 0);
}

// A whole draw goes row after row through the terminal's own wrap: one cursor move at the start, none at
// a row's end, also where a run of equal cells stops just before the last column (some terminals,
// libvterm among them, leave a wrap pending when a repeat ends there).
TEST(RendererOutputTest, WholeDrawMovesTheCursorOnlyOnce) {
  Grid grid = Uniform({' ', CellAttribute{0x00}});
  for (int row = 1; row <= console::kRows; ++row) {
    const auto attribute = CellAttribute{static_cast<uint8_t>(0x70 | (row % 8))};
    for (int column = 1; column <= console::kColumns; ++column)
      grid[CellIndex(row, column)] = {static_cast<uint8_t>(row % 2 == 0 ? 0xB2 : 'a' + row), attribute};
    grid[CellIndex(row, console::kColumns)] = {0xBB, attribute};
  }
  for (const TerminalProfile& profile : {kAnsi, kCube, kTmux, kScreen, kLinux}) {
    SCOPED_TRACE(static_cast<int>(profile.family));
    VirtualTerminal terminal(25, 80);
    console::Renderer renderer(profile, GlyphsFor(profile));
    const std::string bytes = renderer.Draw(grid);
    terminal.Feed(bytes);
    EXPECT_EQ(Differences(terminal, grid, profile), "");
    EXPECT_EQ(terminal.scrolled_lines(), 0);
    int moves = 0;
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
      const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
      if (end != std::string::npos && (bytes[end] == 'H' || bytes[end] == 'C')) ++moves;
    }
    EXPECT_EQ(moves, 1) << bytes;
  }
}

// Only the changed cells are sent: a cursor move where needed, a colour change only when the colour changes.
TEST(RendererOutputTest, SmallChangesGiveShortOutput) {
  struct Case {
    const char* name;
    int first;  // the changed cells, in grid order
    int count;
    ScreenCell cell;
    // An exclusive limit for the update alone, not for the full draw before it. The 20 letters
    // must fit in 49 bytes together with the cursor move and the colours, which leaves no room for
    // a colour sequence on each letter.
    std::size_t bound;
  };
  const Case cases[] = {
      {"one glyph in the same colours", CellIndex(12, 40), 1, {'x', CellAttribute{0x07}}, 16},
      {"one cell in new colours", CellIndex(12, 40), 1, {0xDB, CellAttribute{0xFE}}, 30},
      {"the bottom-right cell in new colours", CellIndex(25, 80), 1, {'x', CellAttribute{0x9C}}, 30},
      {"a run of 20 letters in one colour", CellIndex(5, 30), 20, {'m', CellAttribute{0x1E}}, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualTerminal terminal(25, 80);
    console::Renderer renderer(kAnsi, console::Utf8Glyphs());
    Grid grid = Uniform({'.', CellAttribute{0x07}});
    terminal.Feed(renderer.Draw(grid));
    std::fill_n(grid.begin() + c.first, c.count, c.cell);
    const std::string bytes = renderer.Draw(grid);
    terminal.Feed(bytes);
    EXPECT_LT(bytes.size(), c.bound);
    // The short output must also be right, so the terminal is compared after it has been fed.
    EXPECT_EQ(Differences(terminal, grid, kAnsi), "");
  }
}

// After a resize the whole grid is drawn at its new place, the rest of the terminal black.
TEST(RendererOutputTest, ResizeRedrawsAtTheNewPlace) {
  const std::pair<int, int> sizes[] = {{30, 100}, {20, 60}, {25, 80}, {27, 83}};
  VirtualTerminal terminal(25, 80);
  console::Renderer renderer(kTrue, console::Utf8Glyphs());
  std::mt19937 random(5);
  const Grid grid = RandomGrid(random);
  terminal.Feed(renderer.Draw(grid));
  for (const auto& [rows, columns] : sizes) {
    SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
    terminal.Resize(rows, columns);  // libvterm itself may push lines away when it shrinks
    // Only Resize is called, not Invalidate, so Resize itself must make the renderer drop what it
    // believes the terminal shows. Otherwise the unchanged grid would produce no output.
    renderer.Resize(rows, columns);
    // Taken after the terminal's own resize, so that only lines pushed out by the draw would
    // change the count.
    const int scrolled = terminal.scrolled_lines();
    terminal.Feed(renderer.Draw(grid));
    EXPECT_EQ(Differences(terminal, grid, kTrue), "");
    EXPECT_EQ(terminal.scrolled_lines(), scrolled);
  }
}

// A broken emulator's size counts as the bound: the grid centred in it, the margins drawn, and the
// bytes of a full draw a few per margin row, not one per cell.
TEST(RendererOutputTest, HugeSizeCountsAsTheBound) {
  console::Renderer renderer(kCube, console::Utf8Glyphs());
  renderer.Resize(65535, 65535);
  std::mt19937 random(17);
  const Grid grid = RandomGrid(random);
  const std::string bytes = renderer.Draw(grid);
  // The limit equals 40 bytes for each of the 2000 grid cells, and the margins have to fit into
  // the same budget.
  EXPECT_LT(bytes.size(), 80000u);
  // The terminal is built at the bound rather than at 65535, because that is the size for which
  // the renderer must have placed the grid.
  VirtualTerminal terminal(console::Renderer::kMaxRows, console::Renderer::kMaxColumns);
  terminal.Feed("\x1b[0;31;45m\x1b[2J");  // margins that are not black unless drawn
  terminal.Feed(bytes);
  EXPECT_EQ(Differences(terminal, grid, kCube), "");
}

// Under GNU screen an erase leaves the outer terminal's default colour, also where TERM inside it names an
// xterm: the margins are written out as black blanks, repeated where the terminal repeats, and erased only
// where erasing is known to fill with the background.
TEST(RendererOutputTest, MarginsAreWrittenOutUnlessErasingIsKnownToFill) {
  struct Case {
    const char* name;
    console::TerminalEnvironment environment;
    bool erases;
    std::size_t bound;
  };
  const Case cases[] = {
      {"xterm-256color, perhaps inside screen", {"xterm-256color", "", "UTF-8"}, false, 3000},
      {"xterm", {"xterm", "", "UTF-8"}, false, 3000},
      {"GNU screen", {"screen", "", "UTF-8"}, false, 9000},
      {"the Linux console", {"linux", "", "UTF-8", false, true}, true, 9000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalProfile profile = console::ProfileFor(c.environment);
    console::Renderer renderer(profile, console::Utf8Glyphs());
    renderer.Resize(30, 100);
    const std::string bytes = renderer.Draw(Uniform({'x', CellAttribute{0x1E}}));
    const bool erases = bytes.find("\x1b[K") != std::string::npos || bytes.find("\x1b[1K") != std::string::npos ||
                        bytes.find("\x1b[2K") != std::string::npos;
    EXPECT_EQ(erases, c.erases);
    EXPECT_LT(bytes.size(), c.bound);
    VirtualTerminal terminal(30, 100);
    terminal.Feed("\x1b[0;31;45m\x1b[2J");
    terminal.Feed(bytes);
    EXPECT_EQ(Differences(terminal, Uniform({'x', CellAttribute{0x1E}}), profile), "");
  }
}

TEST(RendererGlyphTest, EveryCodeDrawsAsItsGlyphInOneCell) {
  for (const TerminalProfile& profile : {kCube, kAsciiCube}) {
    SCOPED_TRACE(profile.glyphs == console::GlyphSet::kUtf8 ? "UTF-8" : "ASCII");
    VirtualTerminal terminal(25, 80);
    console::Renderer renderer(profile, GlyphsFor(profile));
    Grid grid = Uniform({' ', CellAttribute{0x07}});
    // The codes fill the grid in order: 0 to 79 on row 1, 80 to 159 on row 2, and 240 to 255 at
    // the start of row 4. Control codes such as 10 and 27 are among them, so they must arrive as
    // glyphs and not act on the terminal.
    for (int code = 0; code < 256; ++code) grid[code] = {static_cast<uint8_t>(code), CellAttribute{0x07}};
    terminal.Feed(renderer.Draw(grid));
    EXPECT_EQ(Differences(terminal, grid, profile), "");
  }
}

TEST(RendererGlyphTest, AsciiStandInsKeepTheMenuReadable) {
  const std::pair<uint8_t, char> cases[] = {
      {201, '+'}, {205, '-'}, {187, '+'}, {186, '|'}, {200, '+'}, {188, '+'}, {218, '+'}, {196, '-'}, {191, '+'},
      {179, '|'}, {192, '+'}, {217, '+'}, {178, '#'}, {177, '#'}, {176, '#'}, {65, 'A'},  {132, 'a'}, {255, ' '},
  };
  // The code is widened to int so that a failure prints its number and not a raw character.
  for (const auto& [code, stand_in] : cases) EXPECT_EQ(console::AsciiStandIn(code), stand_in) << int{code};
  for (int code = 0; code < 256; ++code) {
    const char c = console::AsciiStandIn(static_cast<uint8_t>(code));
    EXPECT_TRUE(c >= 32 && c <= 126) << "code " << code << " is not printable ASCII";
  }
}

TEST(RendererGlyphTest, Latin1KeepsTheUmlautsAtTheirOwnByte) {
  const console::GlyphTable latin1 = console::Latin1Glyphs();
  // ä ö ü Ä Ö Ü ß, and ½ and the inverted question mark; box lines and shades stay ASCII.
  const std::pair<uint8_t, std::string_view> cases[] = {
      {132, "\xE4"}, {148, "\xF6"}, {129, "\xFC"}, {142, "\xC4"}, {153, "\xD6"}, {154, "\xDC"},
      {225, "\xDF"}, {171, "\xBD"}, {168, "\xBF"}, {201, "+"},    {178, "#"},    {65, "A"},
  };
  for (const auto& [code, glyph] : cases) EXPECT_EQ(latin1[code], glyph) << int{code};
  for (int code = 0; code < 256; ++code) EXPECT_EQ(latin1[code].size(), 1u) << "code " << code;
}

TEST(TerminalProfileTest, ChoosesColoursGlyphsAndSequencesFromTheEnvironment) {
  using console::PaletteControl;
  using console::TerminalEnvironment;
  using Family = console::TerminalFamily;
  struct Case {
    TerminalEnvironment environment;
    ColourDepth colours;
    console::GlyphSet glyphs;
    Family family;
    PaletteControl palette;
    Repeats repeats;
  };
  constexpr auto kUtf8 = console::GlyphSet::kUtf8;
  constexpr auto kAscii = console::GlyphSet::kAscii;
  const Case cases[] = {
      {{"xterm", "", "UTF-8"}, ColourDepth::kAnsi16, kUtf8, Family::kXterm, PaletteControl::kOsc4, Repeats::kAll},
      {{"xterm-256color", "", "UTF-8"},
       ColourDepth::kCube256,
       kUtf8,
       Family::kXterm,
       PaletteControl::kNone,
       Repeats::kAll},
      {{"xterm-256color", "truecolor", "UTF-8"},
       ColourDepth::kTrueColour,
       kUtf8,
       Family::kXterm,
       PaletteControl::kNone,
       Repeats::kAll},
      {{"xterm", "24bit", "utf8"},
       ColourDepth::kTrueColour,
       kUtf8,
       Family::kXterm,
       PaletteControl::kNone,
       Repeats::kAll},
      {{"xterm-256color", "rxvt-xpm", "UTF-8"},
       ColourDepth::kCube256,
       kUtf8,
       Family::kXterm,
       PaletteControl::kNone,
       Repeats::kAll},
      {{"xterm-kitty", "truecolor", "UTF-8"},
       ColourDepth::kTrueColour,
       kUtf8,
       Family::kKitty,
       PaletteControl::kNone,
       Repeats::kAll},
      {{"foot", "", "UTF-8"}, ColourDepth::kAnsi16, kUtf8, Family::kKitty, PaletteControl::kOsc4, Repeats::kAll},
      {{"rxvt-unicode", "rxvt-xpm", "UTF-8"},
       ColourDepth::kAnsi16,
       kUtf8,
       Family::kRxvt,
       PaletteControl::kOsc4,
       Repeats::kNone},
      // The console's palette only where the output is the console itself; it never repeats.
      {{"linux", "truecolor", "UTF-8", false, true},
       ColourDepth::kAnsi16,
       kUtf8,
       Family::kLinuxConsole,
       PaletteControl::kLinuxConsole,
       Repeats::kNone},
      {{"linux", "", "UTF-8"},
       ColourDepth::kAnsi16,
       kUtf8,
       Family::kLinuxConsole,
       PaletteControl::kNone,
       Repeats::kNone},
      {{"screen-256color", "truecolor", "UTF-8"},
       ColourDepth::kCube256,
       kUtf8,
       Family::kScreen,
       PaletteControl::kNone,
       Repeats::kNone},
      {{"screen", "truecolor", "UTF-8"},
       ColourDepth::kAnsi16,
       kUtf8,
       Family::kScreen,
       PaletteControl::kNone,
       Repeats::kNone},
      // tmux calls itself screen unless configured otherwise; TMUX tells them apart.
      {{"screen", "", "UTF-8", true},
       ColourDepth::kAnsi16,
       kUtf8,
       Family::kTmux,
       PaletteControl::kNone,
       Repeats::kAsciiOnly},
      {{"tmux-256color", "24bit", "UTF-8"},
       ColourDepth::kCube256,
       kUtf8,
       Family::kTmux,
       PaletteControl::kNone,
       Repeats::kAsciiOnly},
      {{"vt220", "", "UTF-8"}, ColourDepth::kAnsi16, kUtf8, Family::kOther, PaletteControl::kNone, Repeats::kNone},
      // st and mlterm repeat every character, as xterm does, and are otherwise treated as unknown.
      {{"st-256color", "", "UTF-8"},
       ColourDepth::kCube256,
       kUtf8,
       Family::kOther,
       PaletteControl::kNone,
       Repeats::kAll},
      {{"mlterm", "", "UTF-8"}, ColourDepth::kAnsi16, kUtf8, Family::kOther, PaletteControl::kNone, Repeats::kAll},
      {{"xterm", "", "ANSI_X3.4-1968"},
       ColourDepth::kAnsi16,
       kUtf8,
       Family::kXterm,
       PaletteControl::kOsc4,
       Repeats::kAll},
      {{"xterm", "", ""}, ColourDepth::kAnsi16, kUtf8, Family::kXterm, PaletteControl::kOsc4, Repeats::kAll},
      {{"xterm", "", "ISO-8859-1"},
       ColourDepth::kAnsi16,
       console::GlyphSet::kLatin1,
       Family::kXterm,
       PaletteControl::kOsc4,
       Repeats::kAll},
      {{"xterm-256color", "", "ISO-8859-15"},
       ColourDepth::kCube256,
       kAscii,
       Family::kXterm,
       PaletteControl::kNone,
       Repeats::kAll},
  };
  for (const Case& c : cases) {
    const TerminalEnvironment& e = c.environment;
    SCOPED_TRACE(std::string(e.term) + " / " + std::string(e.colorterm) + " / " + std::string(e.charset) +
                 (e.inside_tmux ? " / TMUX" : "") + (e.virtual_console ? " / VT" : ""));
    const TerminalProfile got = console::ProfileFor(e);
    EXPECT_EQ(got.colours, c.colours);
    EXPECT_EQ(got.glyphs, c.glyphs);
    EXPECT_EQ(got.family, c.family);
    EXPECT_EQ(got.palette, c.palette);
    EXPECT_EQ(got.repeats, c.repeats);
  }
}

}  // namespace
}  // namespace tests
