// Where the grid lies on an output of any size, the same for every kind of output: centred on a larger
// one; on a smaller one as many rows are cut above as below and as many columns left as right, the odd
// one off the bottom or the right.
#pragma once

#include <algorithm>

#include "console/screen_cell.h"

namespace console {

// A cell of the output, counted from 1 at its top-left corner.
struct OutputPosition {
  int row = 1;
  int column = 1;
  friend bool operator==(OutputPosition, OutputPosition) = default;
};

class GridPlacement {
 public:
  // An output of `rows` by `columns` cells, at least one of each.
  GridPlacement(int rows = kRows, int columns = kColumns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  int top() const { return top_; }    // output rows above grid row 1 (negative when rows are cut)
  int left() const { return left_; }  // output columns left of grid column 1
  // The grid's rows and columns that the output shows.
  int first_row() const { return std::max(1, 1 - top_); }
  int last_row() const { return std::min(kRows, rows_ - top_); }
  int first_column() const { return std::max(1, 1 - left_); }
  int last_column() const { return std::min(kColumns, columns_ - left_); }
  // Whether an output row shows a row of the grid, with the margins left and right of it.
  bool ShowsGridRow(int output_row) const { return output_row - top_ >= 1 && output_row - top_ <= kRows; }

  // Where a grid position shows (column 81 on column 80), inside the output.
  OutputPosition CursorAt(CursorPosition at) const;
  // The same at the program's end: a grid of black blanks cannot be told from the margins, so the
  // position then counts from the output's top-left corner.
  OutputPosition CursorForShell(CursorPosition at, bool grid_is_black) const;
  // An output position as the nearest grid position.
  CursorPosition GridPosition(OutputPosition at) const;

 private:
  int rows_;
  int columns_;
  int top_;
  int left_;
};

}  // namespace console
