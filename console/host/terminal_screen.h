// The TextScreen's output on a real terminal: renders each change in one write.
#pragma once

#include <optional>

#include "console/host/keyboard.h"
#include "console/host/terminal.h"
#include "console/renderer.h"
#include "console/terminal_modes.h"
#include "console/text_screen.h"

namespace console {

class TerminalScreen : public ScreenOutput {
 public:
  // `own_palette`: the console's palette found at start, put back at the end.
  TerminalScreen(Terminal& terminal, Keyboard& keyboard, Renderer renderer, std::optional<Palette> own_palette);

  void ShowCells(const Grid& cells, CellRange changed) override;
  void ScrollCells(const Grid& cells) override;
  void ShowCursor(CursorPosition at) override;
  void HideCursor() override;
  std::optional<CursorPosition> ReadCursor() override;

  // Deals with a resize or a continue after a stop: the whole grid is drawn again.
  void Service();
  // A command drew on the terminal and may have changed its modes and size: what it shows is
  // unknown, and the terminal is set up again before the next byte that draws.
  void TakeBack();
  // Bytes that give the terminal back: attributes, modes, palette, a visible cursor.
  std::string ResetBytes() const;

 private:
  // Writes `bytes`, after the set-up if one is owed.
  void Send(std::string bytes);

  Terminal& terminal_;
  Keyboard& keyboard_;
  Renderer renderer_;
  std::optional<Palette> own_palette_;
  const Grid* last_cells_ = nullptr;
  bool cursor_shown_ = true;
  bool set_up_owed_ = true;
};

}  // namespace console
