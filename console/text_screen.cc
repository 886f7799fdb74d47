// TextScreen: the cell model and its print, wrap and scroll rules; every change is shown at once unless held.
#include "console/text_screen.h"

#include <algorithm>
#include <utility>

namespace console {

TextScreen::TextScreen(ScreenOutput& output, std::optional<CursorPosition> console_cursor) : output_(output) {
  cells_.fill(ScreenCell{' ', attribute_});
  TakeCursor(console_cursor);
  if (cursor_.row == kRows) {
    cursor_.row = kScrollRows;
    ScrollUp();
  }
}

void TextScreen::SelectTextMode() {
  // A terminal or console is always in a character-cell mode of its own: the display never needs a
  // switch, so nothing changes.
}

void TextScreen::Clear() {
  HideCursorOnce();
  cells_.fill(ScreenCell{' ', attribute_});
  changed_ = kWholeGrid;
  cursor_ = {1, 1};
  ShowUnlessHolding();
}

void TextScreen::Teletype(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte == '\r') {
      cursor_.column = 1;
    } else if (byte == '\n') {
      const int column = std::min(cursor_.column, kColumns);
      LineEnd();
      cursor_.column = column;
    } else {
      // Wrap first: the character keeps the colours of the cell it lands in, not of column 80.
      if (cursor_.column > kColumns) LineEnd();
      PutChar(byte, cell(cursor_.row, cursor_.column).attribute);
    }
  }
  ShowUnlessHolding();
}

void TextScreen::Suspend() {
  Show();
  output_.ShowCursor(cells_, cursor_);
  cursor_hidden_ = false;
}

void TextScreen::Resume(std::optional<CursorPosition> console_cursor) {
  TakeCursor(console_cursor);
  output_.HideCursor();
  cursor_hidden_ = true;
  if (cursor_.row == kRows) LineEnd();
}

// The program's end shows the cursor where it is, as a hand-over does.
void TextScreen::Release() { Suspend(); }

// What is shown scrolls with the cells, so that a scroll never shows cells the terminal no longer has
// (after a command the output does not show the grid's old cells).
void TextScreen::ScrollUp() {
  Show();
  const auto row_start = [this](int row) { return cells_.begin() + CellIndex(row, 1); };
  std::copy(row_start(2), row_start(kScrollRows + 1), row_start(1));
  std::fill(row_start(kScrollRows), row_start(kScrollRows + 1), ScreenCell{' ', attribute_});
  output_.ScrollCells(cells_);
}

void TextScreen::TakeCursor(std::optional<CursorPosition> at) {
  if (!at) return;
  cursor_.row = std::clamp(at->row, 1, kRows);
  cursor_.column = std::clamp(at->column, 1, kColumns);
}

void TextScreen::Show() {
  if (changed_.empty()) return;
  const CellSet changed = std::exchange(changed_, kNoCells);
  output_.ShowCells(cells_, changed);
}

}  // namespace console
