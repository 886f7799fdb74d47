// The grid's place on the output and the cursor positions between the two.
#include "console/grid_placement.h"

namespace console {

GridPlacement::GridPlacement(int rows, int columns)
    : rows_(std::max(rows, 1)),
      columns_(std::max(columns, 1)),
      // Truncating division: centred when larger; when smaller the odd row or column is cut at the end.
      top_((rows_ - kRows) / 2),
      left_((columns_ - kColumns) / 2) {}

OutputPosition GridPlacement::CursorAt(CursorPosition at) const {
  return {std::clamp(top_ + at.row, 1, rows_), std::clamp(left_ + std::min(at.column, kColumns), 1, columns_)};
}

OutputPosition GridPlacement::CursorForShell(CursorPosition at, bool grid_is_black) const {
  if (!grid_is_black) return CursorAt(at);
  return {std::min(at.row, rows_), std::min(std::min(at.column, kColumns), columns_)};
}

CursorPosition GridPlacement::GridPosition(OutputPosition at) const {
  return {std::clamp(at.row - top_, 1, kRows), std::clamp(at.column - left_, 1, kColumns)};
}

}  // namespace console
