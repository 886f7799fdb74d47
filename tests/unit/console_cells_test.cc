// Cell records for the Windows console: glyphs and attributes, the grid centred in the window, and only
// the changed cells written, one run per row.
#include "console/wincon/console_cells.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "console/cp437.h"

namespace tests {
namespace {

using console::BufferPosition;
using console::CellRun;
using console::CellSet;
using console::ConsoleCell;
using console::ConsoleCellOf;
using console::ConsoleCellRenderer;
using console::ConsoleWindow;
using console::CursorPosition;
using console::Grid;
using console::kCells;
using console::kColumns;
using console::kRows;
using console::ScreenCell;

TEST(ConsoleCellOfTest, GlyphsComeFromCodePage437AndColoursKeepTheirBits) {
  for (int code = 0; code < 256; ++code) {
    const ConsoleCell cell = ConsoleCellOf({static_cast<uint8_t>(code), {0x1E}});
    EXPECT_EQ(cell.glyph, static_cast<char16_t>(console::kCp437ToUnicode[code])) << code;
    EXPECT_EQ(cell.attributes, 0x1E) << code;  // yellow on blue
  }
}

TEST(ConsoleCellOfTest, BlinkingCellsAreDrawnSteadyNotOnABrightBackground) {
  for (int value = 0; value < 256; ++value) {
    SCOPED_TRACE(value);
    const ConsoleCell cell = ConsoleCellOf({'A', {static_cast<uint8_t>(value)}});
    EXPECT_EQ(cell.attributes & console::kConsoleBackgroundIntensity, 0);
    // Bit 7 means blinking in the grid but a bright background in the console, so it is dropped:
    // 0x9E, blinking yellow on blue, becomes 0x1E.
    EXPECT_EQ(cell.attributes, value & 0x7F);
  }
  // The end screen's colour 16: blinking black on black shows as an empty black cell.
  EXPECT_EQ(ConsoleCellOf({'x', {0x80}}).attributes, 0x00);
}

// What the window shows, painted from the runs.
class Window {
 public:
  explicit Window(ConsoleWindow window) : window_(window) {}
  // A failed ASSERT leaves only this function, so the calling test goes on with the cells painted
  // so far. Where runs overlap, the later one wins.
  void Apply(const std::vector<CellRun>& runs) {
    for (const CellRun& run : runs) {
      // Counts runs, not cells, so that a test can check how many separate writes a draw takes.
      ++writes_;
      for (std::size_t i = 0; i < run.cells.size(); ++i) {
        const BufferPosition at{run.at.row, run.at.column + static_cast<int>(i)};
        ASSERT_GE(at.row, window_.top);
        ASSERT_LT(at.row, window_.top + window_.rows);
        ASSERT_GE(at.column, window_.left);
        ASSERT_LT(at.column, window_.left + window_.columns);
        cells_[{at.row, at.column}] = run.cells[i];
      }
    }
  }
  // Null means that no run has touched the position, which differs from a blank written there.
  // Positions are those of the console buffer, not of the grid.
  const ConsoleCell* At(int row, int column) const {
    const auto it = cells_.find({row, column});
    return it == cells_.end() ? nullptr : &it->second;
  }
  // Counts distinct positions. As Apply keeps them inside the window, a size of rows times columns
  // means that the whole window was painted.
  std::size_t size() const { return cells_.size(); }
  int writes() const { return writes_; }

 private:
  ConsoleWindow window_;
  std::map<std::pair<int, int>, ConsoleCell> cells_;
  int writes_ = 0;
};

// The glyph repeats after 90 cells and the attribute after 128, so the pair repeats only after
// 5760, more than the grid holds: a cell drawn in the wrong place shows up. Attributes stay below
// 0x80, clear of the blink bit.
Grid Numbered() {
  Grid grid;
  for (std::size_t i = 0; i < kCells; ++i)
    grid[i] = {static_cast<uint8_t>(33 + i % 90), {static_cast<uint8_t>(i % 128)}};
  return grid;
}

TEST(ConsoleCellRendererTest, TheGridIsCentredInALargerWindowWithBlackMargins) {
  // The order is top, left, rows, columns. Of the 6 spare rows 3 go above the grid; of the 11
  // spare columns 5 go to the left and 6 to the right.
  const ConsoleWindow window{100, 4, 31, 91};  // 6 rows and 11 columns more, the window scrolled down
  ConsoleCellRenderer renderer;
  // The renderer learns the window here, so this has to come before the first Draw.
  renderer.Invalidate(window);
  Window shown(window);
  const Grid grid = Numbered();
  shown.Apply(renderer.Draw(grid));
  EXPECT_EQ(shown.size(), 31u * 91u);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      // Grid positions count from 1 and buffer positions from 0, so row 1, column 1 lands on 103,
      // 9.
      const ConsoleCell* cell = shown.At(100 + 3 + row - 1, 4 + 5 + column - 1);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(*cell, ConsoleCellOf(grid[console::CellIndex(row, column)]));
    }
  }
  // The window's first corner, then its last (100 + 31 - 1, 4 + 91 - 1), then the margin column
  // just left of the grid.
  EXPECT_EQ(*shown.At(100, 4), (ConsoleCell{u' ', 0}));
  EXPECT_EQ(*shown.At(130, 94), (ConsoleCell{u' ', 0}));
  EXPECT_EQ(*shown.At(110, 8), (ConsoleCell{u' ', 0}));
  EXPECT_EQ(renderer.CursorAt({1, 1}), (BufferPosition{103, 9}));
  // Column 81 is one past the end of the row and is held at column 80: 9 + 79 = 88.
  EXPECT_EQ(renderer.CursorAt({25, 81}), (BufferPosition{127, 88}));
  EXPECT_EQ(renderer.GridPosition({103, 9}), (CursorPosition{1, 1}));
  // The window's corner lies in the margin and is pulled to the nearest grid cell.
  EXPECT_EQ(renderer.GridPosition({100, 4}), (CursorPosition{1, 1}));
}

TEST(ConsoleCellRendererTest, ASmallerWindowCutsAsMuchOnEachSideAndWritesNothingOutsideIt) {
  const ConsoleWindow window{0, 0, 20, 75};
  ConsoleCellRenderer renderer;
  renderer.Invalidate(window);
  Window shown(window);
  const Grid grid = Numbered();
  shown.Apply(renderer.Draw(grid));
  EXPECT_EQ(shown.size(), 20u * 75u);
  // Two rows cut above and three below, two columns cut left and three right.
  EXPECT_EQ(*shown.At(0, 0), ConsoleCellOf(grid[console::CellIndex(3, 3)]));
  // With two rows and two columns cut off first, the window's last cell shows grid row 2 + 20 and
  // column 2 + 75.
  EXPECT_EQ(*shown.At(19, 74), ConsoleCellOf(grid[console::CellIndex(22, 77)]));
  // The grid's first cell is itself cut off, so the cursor is held at the window's corner.
  EXPECT_EQ(renderer.CursorAt({1, 1}), (BufferPosition{0, 0}));
}

TEST(ConsoleCellRendererTest, OnlyChangedCellsAreWrittenInOneRunPerRow) {
  const ConsoleWindow window{0, 0, kRows, kColumns};
  ConsoleCellRenderer renderer;
  renderer.Invalidate(window);
  Grid grid{};
  Window first(window);
  first.Apply(renderer.Draw(grid));
  EXPECT_EQ(first.writes(), kRows);

  grid[console::CellIndex(3, 10)] = {'a', {0x1F}};
  grid[console::CellIndex(3, 20)] = {'b', {0x1F}};
  grid[console::CellIndex(7, 80)] = {'c', {0x4E}};
  // Row 3, columns 10 to 20 become buffer row 2, columns 9 to 19: one run of 11 cells. Row 7 gets
  // a run of its own.
  const std::vector<CellRun> runs = renderer.Draw(grid);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].at, (BufferPosition{2, 9}));
  EXPECT_EQ(runs[0].cells.size(), 11u);  // from 'a' to 'b', the unchanged cells between included
  EXPECT_EQ(runs[0].cells.front(), (ConsoleCell{u'a', 0x1F}));
  EXPECT_EQ(runs[0].cells.back(), (ConsoleCell{u'b', 0x1F}));
  EXPECT_EQ(runs[1].at, (BufferPosition{6, 79}));
  EXPECT_EQ(runs[1].cells.size(), 1u);

  // The renderer remembers what it has written, so drawing the same grid again gives no runs.
  EXPECT_TRUE(renderer.Draw(grid).empty());
  // A changed range that leaves out the change writes nothing: outside it the two agree.
  grid[console::CellIndex(9, 1)] = {'d', {0x07}};
  // The range ends with row 8 while the change is in row 9. The change is not taken as drawn: the
  // next call, which names its cell, still gets a run.
  EXPECT_TRUE(renderer.Draw(grid, CellSet::Span(0, console::CellIndex(8, kColumns))).empty());
  EXPECT_EQ(renderer.Draw(grid, CellSet::Span(console::CellIndex(9, 1), console::CellIndex(9, 1))).size(), 1u);
}

TEST(ConsoleCellRendererTest, AfterAnInvalidateTheChangedCellsAreWrittenEvenWhereTheyAreAsBefore) {
  const ConsoleWindow window{0, 0, kRows, kColumns};
  ConsoleCellRenderer renderer;
  renderer.Invalidate(window);
  const Grid grid = Numbered();
  (void)renderer.Draw(grid);
  // Makes the renderer forget what the window shows, so the cells named below are written although
  // the grid is the same. The range still limits the draw to row 1.
  renderer.Invalidate(window);
  Window shown(window);
  shown.Apply(renderer.Draw(grid, CellSet::Span(0, console::CellIndex(1, kColumns))));
  EXPECT_EQ(shown.size(), static_cast<std::size_t>(kColumns));
  EXPECT_EQ(*shown.At(0, 0), ConsoleCellOf(grid[0]));
}

TEST(ConsoleCellRendererTest, TheShellsCursorOnAnEmptyBlackGridCountsFromTheWindowsCorner) {
  // 10 spare rows and 20 spare columns put the grid 5 rows down and 10 columns in.
  const ConsoleWindow window{10, 0, 35, 100};
  ConsoleCellRenderer renderer;
  renderer.Invalidate(window);
  Grid grid{};
  // Grey on black blanks show nothing, so the grid counts as empty even though its attributes are
  // not zero.
  for (ScreenCell& cell : grid) cell = {' ', {0x07}};
  EXPECT_EQ(renderer.CursorForShell({1, 1}, grid), (BufferPosition{10, 0}));
  // One visible glyph is enough to make the cursor follow the centred grid: 10 + 5 = 15 and 0 + 10
  // = 10.
  grid[0] = {'x', {0x07}};
  EXPECT_EQ(renderer.CursorForShell({1, 1}, grid), (BufferPosition{15, 10}));
}

}  // namespace
}  // namespace tests
