// Terminal screen: the renderer's bytes go out before each operation returns.
#include "console/host/posix/terminal_screen.h"

#include <utility>

namespace console {

TerminalScreen::TerminalScreen(Terminal& terminal, ModeGuard& modes, Renderer renderer)
    : terminal_(terminal), modes_(modes), renderer_(std::move(renderer)) {
  const auto [rows, columns] = terminal_.Size();
  renderer_.Resize(rows, columns);
}

void TerminalScreen::Send(std::string bytes, bool ends_frame) {
  const std::string set_up = modes_.TakeOwedSetUp();
  // The set-up ends any frame: the terminal was given back, or stalled half-way through one.
  if (!set_up.empty()) frame_open_ = false;
  if (renderer_.profile().synchronized_output && !bytes.empty() && !frame_open_) {
    bytes.insert(0, kHoldOutputBytes);
    frame_open_ = true;
  }
  if (ends_frame && frame_open_) {
    bytes += kShowHeldOutputBytes;
    frame_open_ = false;
  }
  bytes.insert(0, set_up);
  if (bytes.empty() || terminal_.Write(bytes)) return;
  // Dropped, as all output is while the terminal takes nothing: everything goes again, at once when
  // it takes output again or with the next output otherwise.
  const auto [rows, columns] = terminal_.Size();
  renderer_.Resize(rows, columns);
  modes_.Owe();
  repaint_owed_ = terminal_.stalled();
}

void TerminalScreen::CatchUp(const Grid& cells) {
  if (!terminal_.stalled() && !repaint_owed_) return;
  if (!terminal_.TryResume()) return;
  repaint_owed_ = false;
  Redraw(cells);
}

void TerminalScreen::ShowCells(const Grid& cells, CellRange changed) {
  drawn_ = true;
  Send(renderer_.Draw(cells, changed));
}

void TerminalScreen::EndFrame() {
  if (frame_open_) Send({}, true);
}

void TerminalScreen::ScrollCells(const Grid& cells) {
  drawn_ = true;
  Send(renderer_.Scroll(cells));
}

void TerminalScreen::ShowCursor(const Grid& cells, CursorPosition at) {
  const std::string place = drawn_ ? renderer_.PlaceCursorForShell(at, cells) : renderer_.PlaceCursor(at);
  Send(place + renderer_.ShowCursor());
  cursor_shown_ = true;
}

void TerminalScreen::HideCursor() {
  Send(renderer_.HideCursor());
  cursor_shown_ = false;
}

CursorPosition TerminalScreen::GridPosition(const CursorReport& report) const {
  return renderer_.GridPosition(report.row, report.column);
}

void TerminalScreen::TakeBack() {
  // What the command drew since a stall stands where our kept bytes would have gone.
  terminal_.ForgetStall();
  repaint_owed_ = false;
  // The size is asked again: a resize while the command ran sent us no SIGWINCH.
  const auto [rows, columns] = terminal_.Size();
  renderer_.Invalidate(rows, columns);
}

void TerminalScreen::Redraw(const Grid& cells) {
  const auto [rows, columns] = terminal_.Size();
  renderer_.Resize(rows, columns);
  std::string bytes = cursor_shown_ ? renderer_.ShowCursor() : renderer_.HideCursor();
  if (drawn_) bytes += renderer_.Draw(cells);
  Send(std::move(bytes));
}

}  // namespace console
