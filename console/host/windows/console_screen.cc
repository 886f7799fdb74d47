// Console screen: WriteConsoleOutputW of each row's changed run, the cursor by the console's own calls.
#include "console/host/windows/console_screen.h"

#include <windows.h>

#include <vector>

namespace console {

// Without a screen, or when the query fails, the cursor keeps the header's defaults: size 25,
// shown. The renderer is given the window here because Console::Parts asks for CursorPositionNow
// right after construction.
ConsoleScreen::ConsoleScreen(ConsoleHandles& handles) : handles_(handles) {
  CONSOLE_CURSOR_INFO cursor{};
  if (handles_.has_screen() && GetConsoleCursorInfo(handles_.screen(), &cursor) != 0) {
    cursor_size_ = cursor.dwSize;
    cursor_shown_ = cursor.bVisible != 0;
  }
  renderer_.Invalidate(WindowNow());
}

// The window's edges are inclusive, hence the + 1: Top 100 and Bottom 124 make 25 rows.
ConsoleWindow ConsoleScreen::WindowNow() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!handles_.has_screen() || GetConsoleScreenBufferInfo(handles_.screen(), &info) == 0) return {};
  // The visible window, never the whole buffer: its rows of scroll-back are not the screen.
  return {info.srWindow.Top, info.srWindow.Left, info.srWindow.Bottom - info.srWindow.Top + 1,
          info.srWindow.Right - info.srWindow.Left + 1};
}

void ConsoleScreen::Write(const std::vector<CellRun>& runs) {
  if (!handles_.has_screen()) return;
  std::vector<CHAR_INFO> records;
  for (const CellRun& run : runs) {
    // One buffer serves all runs, resized so that it holds exactly this run's cells.
    records.resize(run.cells.size());
    for (std::size_t i = 0; i < run.cells.size(); ++i) {
      records[i].Char.UnicodeChar = static_cast<WCHAR>(run.cells[i].glyph);
      records[i].Attributes = run.cells[i].attributes;
    }
    const auto width = static_cast<SHORT>(run.cells.size());
    // The right edge is inclusive too: 5 cells from column 10 end at column 14.
    SMALL_RECT area{static_cast<SHORT>(run.at.column), static_cast<SHORT>(run.at.row),
                    static_cast<SHORT>(run.at.column + width - 1), static_cast<SHORT>(run.at.row)};
    WriteConsoleOutputW(handles_.screen(), records.data(), COORD{width, 1}, COORD{0, 0}, &area);
  }
}

void ConsoleScreen::ShowCells(const Grid& cells, const CellSet& changed) {
  drawn_ = true;
  Write(renderer_.Draw(cells, changed));
}

// The wish is kept even without a screen, for Redraw to apply again. The call sets size and
// visibility together, so the starting size goes along each time.
void ConsoleScreen::SetCursorVisible(bool visible) {
  cursor_shown_ = visible;
  if (!handles_.has_screen()) return;
  const CONSOLE_CURSOR_INFO cursor{cursor_size_, visible ? TRUE : FALSE};
  SetConsoleCursorInfo(handles_.screen(), &cursor);
}

// Before the first draw the grid does not describe what the window shows, so the place is found
// without the cells. The cursor is moved before it is made visible, so it does not appear at its
// old place.
void ConsoleScreen::ShowCursor(const Grid& cells, CursorPosition at) {
  const BufferPosition place = drawn_ ? renderer_.CursorForShell(at, cells) : renderer_.CursorAt(at);
  if (handles_.has_screen()) {
    SetConsoleCursorPosition(handles_.screen(), COORD{static_cast<SHORT>(place.column), static_cast<SHORT>(place.row)});
  }
  SetCursorVisible(true);
}

void ConsoleScreen::HideCursor() { SetCursorVisible(false); }

// The console answers in buffer coordinates, which the renderer turns into a grid position;
// Console::TakeBack therefore renews the window first.
std::optional<CursorPosition> ConsoleScreen::CursorPositionNow() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!handles_.has_screen() || GetConsoleScreenBufferInfo(handles_.screen(), &info) == 0) return std::nullopt;
  return renderer_.GridPosition({info.dwCursorPosition.Y, info.dwCursorPosition.X});
}

// The new window must reach the renderer before Draw. A grid never drawn stays unwritten, leaving
// the window's earlier text.
void ConsoleScreen::Redraw(const Grid& cells) {
  renderer_.Invalidate(WindowNow());
  SetCursorVisible(cursor_shown_);
  if (drawn_) Write(renderer_.Draw(cells));
}

// Draws nothing itself and leaves drawn_ as it was.
void ConsoleScreen::TakeBack() { renderer_.Invalidate(WindowNow()); }

}  // namespace console
