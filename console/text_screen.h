// TextScreen: the 80x25 grid with its colours, cursor and print, wrap and scroll rules.
#pragma once

#include <optional>
#include <string_view>

#include "console/caller_location.h"
#include "console/cell_set.h"
#include "console/run_error.h"
#include "console/screen_cell.h"
#include "console/text.h"

namespace console {

// What shows the grid: the host's terminal, or a test's record. Called after every change.
class ScreenOutput {
 public:
  virtual ~ScreenOutput() = default;
  // Cells in `changed` may differ from what was shown last; show the grid before returning.
  virtual void ShowCells(const Grid& cells, const CellSet& changed) = 0;
  // Rows 1-24 moved up by one row and row 24 is blank: move what is shown the same way, also where it
  // is not what the grid held (after a command), and show the new row 24. An output that always shows
  // the grid shows the rows again.
  virtual void ScrollCells(const Grid& cells) { ShowCells(cells, CellSet::Span(0, CellIndex(24, kColumns))); }
  // Show the cursor at this position of the grid shown (Suspend, Release).
  virtual void ShowCursor(const Grid& cells, CursorPosition at) = 0;
  // Hide the cursor (the program's first output, Resume).
  virtual void HideCursor() = 0;
  ScreenOutput(const ScreenOutput&) = delete;
  ScreenOutput& operator=(const ScreenOutput&) = delete;
  ScreenOutput(ScreenOutput&&) = delete;
  ScreenOutput& operator=(ScreenOutput&&) = delete;

 protected:
  ScreenOutput() = default;
};

class TextScreen {
 public:
  // Takes the screen over: the cursor where the console has it (if it could tell), colours 7 on 0.
  explicit TextScreen(ScreenOutput& output, std::optional<CursorPosition> console_cursor = std::nullopt);

  void SelectTextMode();
  void SetColour(int foreground, int background, CallerLocation where = CallerLocation::Current());
  void Locate(int row, int column, CallerLocation where = CallerLocation::Current());
  void Clear();
  void Print(const Text& text, bool line_end);
  // Plain character output, as the error report writes it: each cell keeps its colours,
  // CR goes to column 1, LF one row down.
  void Teletype(std::string_view bytes);

  // From now on changes collect until ShowChanges, which shows them at once: one write for a burst of
  // small changes, each cell as it is then. Scrolling, Suspend and Release show what is held first, and
  // the console shows it before it reads a key or sleeps. The one place where draws wait: the outputs
  // show whatever they are given before returning, every state of a cell that a show presents, on any
  // host. A holder that must not lose a state shows before it writes a held cell again (the end screen:
  // a reseed's passes never write a cell twice); the menu holds for good, since no state of a paint
  // lasts beyond it: what a paint covers again is never sent.
  void HoldChanges() { holding_ = true; }
  void ShowChanges() { Show(); }

  void Suspend();
  // The cursor where the command left it on the console, if it could tell.
  void Resume(std::optional<CursorPosition> console_cursor);
  void Release();

  const Grid& cells() const { return cells_; }
  const ScreenCell& cell(int row, int column) const { return cells_[CellIndex(row, column)]; }
  CursorPosition cursor() const { return cursor_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  CellAttribute attribute() const { return attribute_; }
  bool cursor_hidden() const { return cursor_hidden_; }

 private:
  // Inline, these and the cursor and show helpers below: every pass of the end screen goes through
  // them, thousands a second.
  void LineEnd() {
    cursor_.column = 1;
    if (cursor_.row < kScrollRows) {
      ++cursor_.row;
      return;
    }
    ScrollUp();
    cursor_.row = kScrollRows;
  }
  void ScrollUp();
  void PutChar(uint8_t code, CellAttribute attribute) {
    if (cursor_.column > kColumns) LineEnd();
    const int index = CellIndex(cursor_.row, cursor_.column);
    cells_[index] = ScreenCell{code, attribute};
    changed_.Add(index);
    ++cursor_.column;
  }
  void TakeCursor(std::optional<CursorPosition> at);
  void HideCursorOnce() {
    if (cursor_hidden_) return;
    output_.HideCursor();
    cursor_hidden_ = true;
  }
  void Show();
  void ShowUnlessHolding() {
    if (!holding_) Show();
  }

  ScreenOutput& output_;
  Grid cells_{};
  CursorPosition cursor_;
  int foreground_ = 7;
  int background_ = 0;
  CellAttribute attribute_{0x07};
  bool cursor_hidden_ = false;
  bool holding_ = false;
  CellSet changed_;
};

// Inline, as the helpers above: the end screen sets the colours, locates and prints a character on every
// pass, and a call into another file for each made a third of what a pass cost.
inline void TextScreen::SetColour(int foreground, int background, CallerLocation where) {
  if (foreground < 0 || foreground > 31) RaiseError(ErrorNumber::kIllegalFunctionCall, where);
  if (background < 0 || background > 15) RaiseError(ErrorNumber::kIllegalFunctionCall, where);
  foreground_ = foreground;
  background_ = background;
  const int blink = foreground >= 16 ? 0x80 : 0;
  attribute_ = CellAttribute{static_cast<uint8_t>(((background & 7) << 4) | (foreground & 15) | blink)};
}

inline void TextScreen::Locate(int row, int column, CallerLocation where) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    RaiseError(ErrorNumber::kIllegalFunctionCall, where);
  }
  HideCursorOnce();
  cursor_ = {row, column};
}

inline void TextScreen::Print(const Text& text, bool line_end) {
  HideCursorOnce();
  if (text.empty() && !line_end) return;
  const int room = kColumns + 1 - cursor_.column;
  if (static_cast<int>(text.size()) > room && cursor_.column != 1) LineEnd();
  for (const char c : text) PutChar(static_cast<uint8_t>(c), attribute_);
  if (line_end) LineEnd();
  ShowUnlessHolding();
}

}  // namespace console
