// The TextScreen's output on a real terminal: renders each change in one write, or holds what is drawn
// for one write later.
#pragma once

#include <optional>

#include "console/host/host_only.h"
#include "console/host/posix/mode_guard.h"
#include "console/host/posix/terminal.h"
#include "console/key_decoder.h"
#include "console/text_screen.h"
#include "console/vt/renderer.h"

namespace console {

class TerminalScreen : public ScreenOutput {
 public:
  TerminalScreen(Terminal& terminal, ModeGuard& modes, Renderer renderer);

  void ShowCells(const Grid& cells, CellRange changed) override;
  void ScrollCells(const Grid& cells) override;
  void ShowCursor(CursorPosition at) override;
  void HideCursor() override;

  // From now on drawn cells go out together: at Flush, with any other output, or once kMostHeldBytes
  // wait. A program that draws in bursts and sleeps between them makes one write per burst.
  void HoldDraws() { holding_ = true; }
  void Flush();
  // Where the terminal holds output (synchronized output), everything sent since the last call is one
  // frame that it shows at once; this shows it, held draws included. Elsewhere the same as Flush.
  void EndFrame();

  // A position the terminal reported, as the grid position it stands for.
  CursorPosition GridPosition(const CursorReport& report) const;
  // The terminal's size may have changed, or it was reset: everything is drawn again at that size.
  void Redraw();
  // A command drew on the terminal and may have changed its size: what it shows is unknown.
  void TakeBack();
  // Output dropped while the terminal took nothing goes again, all of it, once it takes output again.
  void CatchUp();

 private:
  // Writes `bytes`, after the set-up if one is owed and what is held; inside a frame where the terminal
  // holds output, and ending it when told.
  void Send(std::string bytes, bool ends_frame = false);

  Terminal& terminal_;
  ModeGuard& modes_;
  Renderer renderer_;
  const Grid* last_cells_ = nullptr;
  bool cursor_shown_ = true;
  bool holding_ = false;
  bool frame_open_ = false;
  std::string held_;
  bool repaint_owed_ = false;
};

}  // namespace console
