// Terminal screen: the renderer's bytes go out before each operation returns.
#include "console/host/terminal_screen.h"

#include "console/host/signal_bridge.h"

namespace console {

namespace {

constexpr std::chrono::milliseconds kCursorReportPatience{300};

}  // namespace

TerminalScreen::TerminalScreen(Terminal& terminal, Keyboard& keyboard, Renderer renderer,
                               std::optional<Palette> own_palette)
    : terminal_(terminal), keyboard_(keyboard), renderer_(std::move(renderer)), own_palette_(own_palette) {
  const auto [rows, columns] = terminal_.Size();
  renderer_.Resize(rows, columns);
}

std::string TerminalScreen::ResetBytes() const {
  return console::ResetBytes(renderer_.profile(), own_palette_) + renderer_.ShowCursor();
}

void TerminalScreen::Send(std::string bytes) {
  if (set_up_owed_) {
    bytes.insert(0, SetUpBytes(renderer_.profile()));
    set_up_owed_ = false;
  }
  if (bytes.empty() || terminal_.Write(bytes)) return;
  // The terminal took nothing for seconds and the bytes were dropped: everything goes again next time.
  const auto [rows, columns] = terminal_.Size();
  renderer_.Resize(rows, columns);
  set_up_owed_ = true;
}

void TerminalScreen::ShowCells(const Grid& cells, CellRange changed) {
  last_cells_ = &cells;
  if (signal_bridge::AnyPending()) Service();
  Send(renderer_.Draw(cells, changed));
}

void TerminalScreen::ScrollCells(const Grid& cells) {
  last_cells_ = &cells;
  if (signal_bridge::AnyPending()) Service();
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

// Asked before the set-up is sent, which moves the cursor: the position is the one the command left.
std::optional<CursorPosition> TerminalScreen::ReadCursor() {
  const std::optional<CursorReport> report = keyboard_.AskCursorPosition(kCursorReportPatience);
  if (!report) return std::nullopt;
  return renderer_.GridPosition(report->row, report->column);
}

void TerminalScreen::TakeBack() {
  // The size is asked again: a resize while the command ran sent us no SIGWINCH.
  const auto [rows, columns] = terminal_.Size();
  renderer_.Invalidate(rows, columns);
  set_up_owed_ = true;
}

void TerminalScreen::Service() {
  const PendingSignals pending = signal_bridge::TakePending();
  if (!pending.resized && !pending.continued) return;
  if (pending.continued) {
    // The shell may have reset the terminal while we were stopped.
    terminal_.EnterRaw();
    set_up_owed_ = true;
  }
  const auto [rows, columns] = terminal_.Size();
  renderer_.Resize(rows, columns);
  std::string bytes = cursor_shown_ ? renderer_.ShowCursor() : renderer_.HideCursor();
  if (last_cells_) bytes += renderer_.Draw(*last_cells_);
  Send(std::move(bytes));
}

}  // namespace console
