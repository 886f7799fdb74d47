// The TextScreen's output on the Windows console: the changed cells of each row written as one
// rectangle of cell records, or held for one write later.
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

  void ShowCells(const Grid& cells, CellRange changed) override;
  void ShowCursor(CursorPosition at) override;
  void HideCursor() override;

  // From now on drawn cells go out together: at Flush, with any other output, or once kMostHeldDraws
  // changes wait.
  void HoldDraws() { holding_ = true; }
  void Flush();

  // Where the console's cursor is, as a grid position.
  std::optional<CursorPosition> CursorPositionNow() const;
  // The window's size may have changed: everything is drawn again in it.
  void Redraw();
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
  const Grid* last_cells_ = nullptr;
  unsigned long cursor_size_ = 25;
  bool cursor_shown_ = true;
  bool holding_ = false;
  CellRange held_ = kNoCells;
  int held_draws_ = 0;
};

}  // namespace console
