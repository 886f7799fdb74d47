// Cell records from the grid: the glyphs through code page 437, the changed cells of each row in one run.
#include "console/wincon/console_cells.h"

#include <algorithm>

#include "console/cp437.h"

namespace console {

namespace {

// Masked off because the console reads bit 7 as a bright background: attribute 0x9E is drawn as
// 0x1E.
constexpr uint8_t kPcBlinkBit = 0x80;
constexpr ConsoleCell kMarginCell{u' ', 0x00};

}  // namespace

ConsoleCell ConsoleCellOf(const ScreenCell& cell) {
  // Every code page 437 glyph lies in the Basic Multilingual Plane: one UTF-16 unit.
  return {static_cast<char16_t>(kCp437ToUnicode[cell.code]),
          static_cast<uint16_t>(cell.attribute.value & ~kPcBlinkBit & 0xFF)};
}

// Draws nothing itself. shown_ keeps its old cells, but with known_ cleared Draw no longer trusts
// them.
void ConsoleCellRenderer::Invalidate(ConsoleWindow window) {
  window_ = window;
  placement_ = GridPlacement(window.rows, window.columns);
  known_.reset();
  margins_owed_ = true;
}

// Output positions count from 1 and buffer positions from 0, hence the -1: row 1 in a window whose
// top is 100 is buffer row 100.
BufferPosition ConsoleCellRenderer::InBuffer(OutputPosition at) const {
  return {window_.top + at.row - 1, window_.left + at.column - 1};
}

void ConsoleCellRenderer::DrawMargins(std::vector<CellRun>& runs) const {
  const auto blank = [&](int row, int first, int last) {
    // Without this, a window narrower than the grid would turn a negative length into a huge size:
    // left 0 and 60 columns ask for 80 to 59.
    if (first > last) return;
    runs.push_back({{window_.top + row, window_.left + first},
                    std::vector<ConsoleCell>(static_cast<std::size_t>(last - first + 1), kMarginCell)});
  };
  const int left = placement_.left();
  for (int row = 0; row < placement_.rows(); ++row) {
    if (!placement_.ShowsGridRow(row + 1)) {
      blank(row, 0, placement_.columns() - 1);
      continue;
    }
    blank(row, 0, left - 1);
    blank(row, left + kColumns, placement_.columns() - 1);
  }
}

std::vector<CellRun> ConsoleCellRenderer::Draw(const Grid& wanted, const CellSet& changed) {
  std::vector<CellRun> runs;
  // Comes before the test for an empty set, so owed margins go out even when no cell changed.
  if (margins_owed_) {
    DrawMargins(runs);
    margins_owed_ = false;
  }
  if (changed.empty()) return runs;
  // From the first changed cell to the last: in each row the cells that differ go in one run.
  const int first_changed = changed.first();
  const int last_changed = changed.last();
  const int first_row = std::max(placement_.first_row(), first_changed / kColumns + 1);
  const int last_row = std::min(placement_.last_row(), last_changed / kColumns + 1);
  for (int row = first_row; row <= last_row; ++row) {
    // The set's ends limit only the rows they lie in. With 80 columns and changed cells 85 to 170,
    // row 2 runs from column 6 to 80 and row 3 from 1 to 11.
    const int from = std::max(placement_.first_column(), std::max(first_changed, CellIndex(row, 1)) % kColumns + 1);
    const int to = std::min(placement_.last_column(), std::min(last_changed, CellIndex(row, kColumns)) % kColumns + 1);
    const auto differs = [&](int column) {
      const int index = CellIndex(row, column);
      return !known_[index] || wanted[index] != shown_[index];
    };
    int first = from;
    while (first <= to && !differs(first)) ++first;
    if (first > to) continue;
    // Needs no lower bound: the cell at first differs, so the scan stops there at the latest.
    int last = to;
    while (!differs(last)) --last;
    CellRun run{InBuffer({placement_.top() + row, placement_.left() + first}), {}};
    const int count = last - first + 1;
    run.cells.reserve(static_cast<std::size_t>(count));
    // Cells count as shown once the run is built, so the caller must write every run returned or
    // call Invalidate.
    for (int column = first; column <= last; ++column) {
      const int index = CellIndex(row, column);
      run.cells.push_back(ConsoleCellOf(wanted[index]));
      shown_[index] = wanted[index];
      known_[index] = true;
    }
    runs.push_back(std::move(run));
  }
  return runs;
}

BufferPosition ConsoleCellRenderer::CursorAt(CursorPosition at) const { return InBuffer(placement_.CursorAt(at)); }

BufferPosition ConsoleCellRenderer::CursorForShell(CursorPosition at, const Grid& shown) const {
  // The foreground is ignored, since a blank shows none of it; blinking black counts as black
  // because ConsoleCellOf drops the blink bit.
  const bool black = std::all_of(shown.begin(), shown.end(), [](const ScreenCell& cell) {
    const ConsoleCell drawn = ConsoleCellOf(cell);
    return drawn.glyph == u' ' && (drawn.attributes & 0xF0) == 0;
  });
  return InBuffer(placement_.CursorForShell(at, black));
}

CursorPosition ConsoleCellRenderer::GridPosition(BufferPosition at) const {
  return placement_.GridPosition({at.row - window_.top + 1, at.column - window_.left + 1});
}

}  // namespace console
