// The grid as the Windows console's cell records: one glyph and one attribute word a cell, written
// in rectangles of a row's changed cells, the grid centred in the console's window.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "console/cell_set.h"
#include "console/grid_placement.h"
#include "console/screen_cell.h"

namespace console {

// The console's attribute bits (the Win32 FOREGROUND_ and BACKGROUND_ values): blue, green, red and
// intensity of the foreground in bits 0-3, of the background in bits 4-7.
inline constexpr uint16_t kConsoleBackgroundIntensity = 0x0080;

struct ConsoleCell {
  char16_t glyph = u' ';
  uint16_t attributes = 0x07;
  friend bool operator==(ConsoleCell, ConsoleCell) = default;
};

// The PC colour numbers have the console's bit order; the PC's blink bit is the console's bright
// background, so a blinking cell is drawn steady (blinking black stays black).
ConsoleCell ConsoleCellOf(const ScreenCell& cell);

// A position in the console's screen buffer, 0-based.
struct BufferPosition {
  int row = 0;
  int column = 0;
  friend bool operator==(BufferPosition, BufferPosition) = default;
};

// The visible window of the screen buffer.
struct ConsoleWindow {
  int top = 0;
  int left = 0;
  int rows = kRows;
  int columns = kColumns;
};

// Cells to write, one row from `at` to the right.
struct CellRun {
  BufferPosition at;
  std::vector<ConsoleCell> cells;
};

class ConsoleCellRenderer {
 public:
  // The window the grid is drawn in, at start, after a resize and after something else drew in it:
  // what it shows is unknown, so the margins are blanked again and every cell the grid changes is
  // written. The grid is placed in the window as on every output (grid_placement.h).
  void Invalidate(ConsoleWindow window);
  // What brings the window from what it shows to `wanted`; outside `changed` the two agree. A row's
  // changed cells go in one run from its first to its last, the cells between included.
  std::vector<CellRun> Draw(const Grid& wanted, const CellSet& changed = kWholeGrid);
  // Where a grid position is in the buffer (column 81 shows on column 80).
  BufferPosition CursorAt(CursorPosition at) const;
  // The same at the program's end (GridPlacement::CursorForShell).
  BufferPosition CursorForShell(CursorPosition at, const Grid& shown) const;
  // A buffer position as the nearest grid position.
  CursorPosition GridPosition(BufferPosition at) const;

 private:
  void DrawMargins(std::vector<CellRun>& runs) const;
  // A position of the window as one of the buffer.
  BufferPosition InBuffer(OutputPosition at) const;

  ConsoleWindow window_;
  GridPlacement placement_;  // the window's size and the grid's place in it
  Grid shown_{};
  std::bitset<kCells> known_;  // cells whose shown_ is what the window shows
  bool margins_owed_ = true;
};

}  // namespace console
