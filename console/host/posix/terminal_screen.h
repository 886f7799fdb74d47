// The TextScreen's output on a real terminal: renders each change in one write.
#pragma once

#include <optional>

#include "console/host/host_only.h"
#include "console/host/posix/mode_guard.h"
#include "console/host/posix/terminal.h"
#include "console/text_screen.h"
#include "console/vt/key_decoder.h"
#include "console/vt/renderer.h"

namespace console {

class TerminalScreen : public ScreenOutput {
 public:
  TerminalScreen(Terminal& terminal, ModeGuard& modes, Renderer renderer);

  void ShowCells(const Grid& cells, CellRange changed) override;
  void ScrollCells(const Grid& cells) override;
  void ShowCursor(const Grid& cells, CursorPosition at) override;
  void HideCursor() override;

  // Where the terminal holds output (synchronized output), everything sent since the last call is one
  // frame that it shows at once; this shows it. Elsewhere nothing.
  void EndFrame();

  // A position the terminal reported, as the grid position it stands for.
  CursorPosition GridPosition(const CursorReport& report) const;
  // The terminal's size may have changed, or it was reset: everything is drawn again at that size.
  void Redraw(const Grid& cells);
  // A command drew on the terminal and may have changed its size: what it shows is unknown.
  void TakeBack();
  // Output dropped while the terminal took nothing goes again, all of it, once it takes output again.
  void CatchUp(const Grid& cells);

 private:
  // Writes `bytes`, after the set-up if one is owed; inside a frame where the terminal holds output,
  // and ending it when told.
  void Send(std::string bytes, bool ends_frame = false);

  Terminal& terminal_;
  ModeGuard& modes_;
  Renderer renderer_;
  bool drawn_ = false;  // whether the grid was ever drawn: before, the terminal shows what it had
  bool cursor_shown_ = true;
  bool frame_open_ = false;
  bool repaint_owed_ = false;
};

}  // namespace console
