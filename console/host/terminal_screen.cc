// Terminal screen: the renderer's bytes go out before each operation returns.
#include "console/host/terminal_screen.h"

#include "console/host/signal_bridge.h"

namespace console {

namespace {

constexpr std::chrono::milliseconds kCursorReportPatience{300};

// xterm sends Alt+key as accented letters unless told to prefix Esc; saved and restored around us.
constexpr std::string_view kMetaSendsEscapeOn = "\x1b[?1036s\x1b[?1036h";
constexpr std::string_view kMetaSendsEscapeRestore = "\x1b[?1036r";

}  // namespace

TerminalScreen::TerminalScreen(Terminal& terminal, Keyboard& keyboard, Renderer renderer)
    : terminal_(terminal), keyboard_(keyboard), renderer_(std::move(renderer)) {
  const auto [rows, columns] = terminal_.Size();
  renderer_.Resize(rows, columns);
}

std::string TerminalScreen::SetUpBytes() const {
  return renderer_.profile().linux_console ? std::string() : std::string(kMetaSendsEscapeOn);
}

std::string TerminalScreen::ResetBytes() const {
  std::string bytes = "\x1b[0m";
  if (!renderer_.profile().linux_console) bytes += kMetaSendsEscapeRestore;
  bytes += renderer_.ShowCursor();
  return bytes;
}

void TerminalScreen::ShowCells(const Grid& cells, CellRange changed) {
  last_cells_ = &cells;
  if (signal_bridge::AnyPending()) Service();
  const std::string bytes = renderer_.Draw(cells, changed);
  if (!bytes.empty()) terminal_.Write(bytes);
}

void TerminalScreen::ShowCursor(CursorPosition at) {
  terminal_.Write(renderer_.PlaceCursor(at) + renderer_.ShowCursor());
  cursor_shown_ = true;
}

void TerminalScreen::HideCursor() {
  terminal_.Write(renderer_.HideCursor());
  cursor_shown_ = false;
}

std::optional<CursorPosition> TerminalScreen::ReadCursor() {
  const std::optional<CursorReport> report = keyboard_.AskCursorPosition(kCursorReportPatience);
  if (!report) return std::nullopt;
  return renderer_.GridPosition(report->row, report->column);
}

void TerminalScreen::Service() {
  const PendingSignals pending = signal_bridge::TakePending();
  if (!pending.resized && !pending.continued) return;
  if (pending.continued) {
    // The shell may have reset the terminal while we were stopped.
    terminal_.EnterRaw();
    terminal_.Write(SetUpBytes());
  }
  const auto [rows, columns] = terminal_.Size();
  renderer_.Resize(rows, columns);
  std::string bytes = cursor_shown_ ? renderer_.ShowCursor() : renderer_.HideCursor();
  if (last_cells_) bytes += renderer_.Draw(*last_cells_);
  terminal_.Write(bytes);
}

}  // namespace console
