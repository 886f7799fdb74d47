// The cells of the 80x25 text screen and their PC attribute byte.
#pragma once

#include <array>
#include <cstdint>

namespace console {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
// Rows 1 to kScrollRows scroll; the rows below them never move.
inline constexpr int kScrollRows = 24;

// Bits 0-3 foreground, bits 4-6 background, bit 7 blink.
struct CellAttribute {
  uint8_t value = 0x07;

  int foreground() const { return value & 0x0F; }
  int background() const { return (value >> 4) & 0x07; }
  bool blink() const { return (value & 0x80) != 0; }
  friend bool operator==(CellAttribute, CellAttribute) = default;
};

struct ScreenCell {
  uint8_t code = ' ';
  CellAttribute attribute;
  friend bool operator==(ScreenCell, ScreenCell) = default;
};

inline constexpr std::size_t kCells = static_cast<std::size_t>(kRows) * kColumns;

using Grid = std::array<ScreenCell, kCells>;

// 1-based row and column; column 81 is the position after the last column.
struct CursorPosition {
  int row = 1;
  int column = 1;
  friend bool operator==(CursorPosition, CursorPosition) = default;
};

inline constexpr int CellIndex(int row, int column) { return (row - 1) * kColumns + (column - 1); }

}  // namespace console
