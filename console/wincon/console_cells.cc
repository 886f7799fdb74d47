// Cell records from the grid: the glyphs through code page 437, the changed cells of each row in one run.
#include "console/wincon/console_cells.h"

#include <algorithm>

#include "console/cp437.h"

namespace console {

namespace {

constexpr uint8_t kPcBlinkBit = 0x80;
constexpr ConsoleCell kMarginCell{u' ', 0x00};

}  // namespace

ConsoleCell ConsoleCellOf(const ScreenCell& cell) {
  // Every code page 437 glyph lies in the Basic Multilingual Plane: one UTF-16 unit.
  return {static_cast<char16_t>(kCp437ToUnicode[cell.code]),
          static_cast<uint16_t>(cell.attribute.value & ~kPcBlinkBit & 0xFF)};
}

void ConsoleCellRenderer::Invalidate(ConsoleWindow window) {
  window_ = window;
  window_.rows = std::max(window_.rows, 1);
  window_.columns = std::max(window_.columns, 1);
  // Truncating division: centred when larger; when smaller the odd row or column is cut at the end.
  top_ = (window_.rows - kRows) / 2;
  left_ = (window_.columns - kColumns) / 2;
  known_.reset();
  margins_owed_ = true;
}

int ConsoleCellRenderer::FirstGridRow() const { return std::max(1, 1 - top_); }
int ConsoleCellRenderer::LastGridRow() const { return std::min(kRows, window_.rows - top_); }
int ConsoleCellRenderer::FirstGridColumn() const { return std::max(1, 1 - left_); }
int ConsoleCellRenderer::LastGridColumn() const { return std::min(kColumns, window_.columns - left_); }

void ConsoleCellRenderer::DrawMargins(std::vector<CellRun>& runs) const {
  const auto blank = [&](int row, int first, int last) {
    if (first > last) return;
    runs.push_back({{window_.top + row, window_.left + first},
                    std::vector<ConsoleCell>(static_cast<std::size_t>(last - first + 1), kMarginCell)});
  };
  for (int row = 0; row < window_.rows; ++row) {
    const int grid_row = row - top_ + 1;
    if (grid_row < 1 || grid_row > kRows) {
      blank(row, 0, window_.columns - 1);
      continue;
    }
    blank(row, 0, left_ - 1);
    blank(row, left_ + kColumns, window_.columns - 1);
  }
}

std::vector<CellRun> ConsoleCellRenderer::Draw(const Grid& wanted, CellRange changed) {
  std::vector<CellRun> runs;
  if (margins_owed_) {
    DrawMargins(runs);
    margins_owed_ = false;
  }
  if (changed.empty()) return runs;
  const int first_row = std::max(FirstGridRow(), changed.first / kColumns + 1);
  const int last_row = std::min(LastGridRow(), changed.last / kColumns + 1);
  for (int row = first_row; row <= last_row; ++row) {
    const int from = std::max(FirstGridColumn(), std::max(changed.first, CellIndex(row, 1)) % kColumns + 1);
    const int to = std::min(LastGridColumn(), std::min(changed.last, CellIndex(row, kColumns)) % kColumns + 1);
    const auto differs = [&](int column) {
      const int index = CellIndex(row, column);
      return !known_[index] || wanted[index] != shown_[index];
    };
    int first = from;
    while (first <= to && !differs(first)) ++first;
    if (first > to) continue;
    int last = to;
    while (!differs(last)) --last;
    CellRun run{{window_.top + top_ + row - 1, window_.left + left_ + first - 1}, {}};
    const int count = last - first + 1;
    run.cells.reserve(static_cast<std::size_t>(count));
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

BufferPosition ConsoleCellRenderer::CursorAt(CursorPosition at) const {
  const int row = std::clamp(top_ + at.row - 1, 0, window_.rows - 1);
  const int column = std::clamp(left_ + std::min(at.column, kColumns) - 1, 0, window_.columns - 1);
  return {window_.top + row, window_.left + column};
}

BufferPosition ConsoleCellRenderer::CursorForShell(CursorPosition at, const Grid& shown) const {
  const bool empty = std::all_of(shown.begin(), shown.end(), [](const ScreenCell& cell) {
    const ConsoleCell drawn = ConsoleCellOf(cell);
    return drawn.glyph == u' ' && (drawn.attributes & 0xF0) == 0;
  });
  if (!empty) return CursorAt(at);
  return {window_.top + std::min(at.row, window_.rows) - 1,
          window_.left + std::min(std::min(at.column, kColumns), window_.columns) - 1};
}

CursorPosition ConsoleCellRenderer::GridPosition(BufferPosition at) const {
  return {std::clamp(at.row - window_.top - top_ + 1, 1, kRows),
          std::clamp(at.column - window_.left - left_ + 1, 1, kColumns)};
}

}  // namespace console
