// The floor of a paint: the fewest bytes found that make a terminal show given cells, worked out from the
// cells alone, with what the terminal family accepts. The benchmarks hold the programs' paints against it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "console/screen_cell.h"
#include "console/vt/terminal_profile.h"

namespace bench {

// A cell as it is to look: its glyph's bytes and the attribute it shows in.
struct FloorCell {
  std::string glyph;
  console::CellAttribute attribute;
};
using FloorGrid = std::array<FloorCell, console::kCells>;

// The cells of a grid as the family shows them (blink steady on the Linux console).
FloorGrid FloorCellsOf(const console::Grid& grid, const console::TerminalProfile& profile);

// The whole screen from a terminal in any state of its colours and cursor: the cursor hidden, the palette
// entries that the cells' colours use where the family takes the PC colours from its palette, then every
// cell, with the pen, the cursor moves, repeats and erases chosen together for the fewest bytes.
std::string FloorPaint(const FloorGrid& cells, const console::TerminalProfile& profile);

// Cells [first, last] of one row, 1-based, to be redrawn.
struct FloorSpan {
  int row, first, last;
};
// Only the spans, each from an absolute cursor move, with the pen not known at the start.
std::string FloorRedraw(const FloorGrid& cells, const console::TerminalProfile& profile,
                        const std::vector<FloorSpan>& spans);

}  // namespace bench
