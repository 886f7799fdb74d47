// The TextScreen's output on the Windows console: the changed cells of each row written as one
// rectangle of cell records.
#pragma once

#include <optional>

#include "console/host/host_only.h"
#include "console/host/windows/console_handles.h"
#include "console/text_screen.h"
#include "console/wincon/console_cells.h"

namespace console {

class ConsoleScreen : public ScreenOutput {
 public:
  explicit ConsoleScreen(ConsoleHandles& handles);

  void ShowCells(const Grid& cells, const CellSet& changed) override;
  void ShowCursor(const Grid& cells, CursorPosition at) override;
  void HideCursor() override;

  // Where the console's cursor is, as a grid position.
  std::optional<CursorPosition> CursorPositionNow() const;
  // The window's size may have changed: everything is drawn again in it.
  void Redraw(const Grid& cells);
  // A command drew on the console and may have moved its window: what it shows is unknown.
  void TakeBack();
  // The cursor's size when the program started, the shape it is shown in.
  unsigned long cursor_size() const { return cursor_size_; }

 private:
  void Write(const std::vector<CellRun>& runs);
  void SetCursorVisible(bool visible);
  ConsoleWindow WindowNow() const;

  ConsoleHandles& handles_;
  ConsoleCellRenderer renderer_;
  bool drawn_ = false;  // whether the grid was ever drawn: before, the window shows what it had
  unsigned long cursor_size_ = 25;
  bool cursor_shown_ = true;
};

}  // namespace console
