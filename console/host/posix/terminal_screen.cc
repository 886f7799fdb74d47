// Terminal screen: the renderer's bytes go out before each operation returns.
#include "console/host/posix/terminal_screen.h"

#include <utility>

namespace console {

namespace {

// More than a burst of a few hundred cells, so that it goes out in one write; few enough that a
// program that holds its draws and never sleeps still shows them often.
constexpr std::size_t kMostHeldBytes = 8192;

}  // namespace

TerminalScreen::TerminalScreen(Terminal& terminal, ModeGuard& modes, Renderer renderer)
    : terminal_(terminal), modes_(modes), renderer_(std::move(renderer)) {
  const auto [rows, columns] = terminal_.Size();
  renderer_.Resize(rows, columns);
}

void TerminalScreen::Send(std::string bytes, bool ends_frame) {
  bytes.insert(0, std::exchange(held_, {}));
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

void TerminalScreen::CatchUp() {
  if (!terminal_.stalled() && !repaint_owed_) return;
  if (!terminal_.TryResume()) return;
  repaint_owed_ = false;
  Redraw();
}

void TerminalScreen::ShowCells(const Grid& cells, CellRange changed) {
  last_cells_ = &cells;
  std::string bytes = renderer_.Draw(cells, changed);
  if (!holding_) {
    Send(std::move(bytes));
    return;
  }
  held_ += bytes;
  if (held_.size() >= kMostHeldBytes) Flush();
}

void TerminalScreen::Flush() { Send({}); }

void TerminalScreen::EndFrame() {
  if (held_.empty() && !frame_open_) return;
  Send({}, true);
}

void TerminalScreen::ScrollCells(const Grid& cells) {
  last_cells_ = &cells;
  Send(renderer_.Scroll(cells));
}

void TerminalScreen::ShowCursor(CursorPosition at) {
  const std::string place = last_cells_ ? renderer_.PlaceCursorForShell(at, *last_cells_) : renderer_.PlaceCursor(at);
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

void TerminalScreen::Redraw() {
  const auto [rows, columns] = terminal_.Size();
  renderer_.Resize(rows, columns);
  std::string bytes = cursor_shown_ ? renderer_.ShowCursor() : renderer_.HideCursor();
  if (last_cells_) bytes += renderer_.Draw(*last_cells_);
  Send(std::move(bytes));
}

}  // namespace console
