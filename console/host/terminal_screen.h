// The TextScreen's output on a real terminal: renders each change in one write.
#pragma once

#include "console/host/keyboard.h"
#include "console/host/terminal.h"
#include "console/renderer.h"
#include "console/text_screen.h"

namespace console {

class TerminalScreen : public ScreenOutput {
 public:
  TerminalScreen(Terminal& terminal, Keyboard& keyboard, Renderer renderer);

  void ShowCells(const Grid& cells, CellRange changed) override;
  void ShowCursor(CursorPosition at) override;
  void HideCursor() override;
  std::optional<CursorPosition> ReadCursor() override;

  // Deals with a resize or a continue after a stop: the whole grid is drawn again.
  void Service();
  // Something else drew on the terminal; send every cell next time.
  void Invalidate() { renderer_.Invalidate(); }
  // Terminal modes set at start (and again after a command) and the bytes that undo them.
  std::string SetUpBytes() const;
  std::string ResetBytes() const;

 private:
  Terminal& terminal_;
  Keyboard& keyboard_;
  Renderer renderer_;
  const Grid* last_cells_ = nullptr;
  bool cursor_shown_ = true;
};

}  // namespace console
