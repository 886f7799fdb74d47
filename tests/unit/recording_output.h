// A ScreenOutput that records what the text screen asked it to show, for tests of the screen model.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/text_screen.h"

namespace tests {

class RecordingOutput : public console::ScreenOutput {
 public:
  enum class Call { kShowCells, kScrollCells, kShowCursor, kHideCursor };

  // Like a terminal, takes over only the cells in `changed` after the first time, so that a cell
  // left out shows as a difference between shown() and the screen's cells.
  void ShowCells(const console::Grid& cells, const console::CellSet& changed) override {
    calls_.push_back(Call::kShowCells);
    last_changed_ = changed;
    if (!shown_) {
      shown_ = cells;
      return;
    }
    changed.ForEach([&](int index) { (*shown_)[index] = cells[index]; });
  }
  // Like a terminal's own scroll: what it shows moves, whatever it is, and row 24 comes from the grid.
  void ScrollCells(const console::Grid& cells) override {
    calls_.push_back(Call::kScrollCells);
    if (!shown_) return;
    const auto row = [](console::Grid& grid, int r) { return grid.begin() + console::CellIndex(r, 1); };
    std::copy(row(*shown_, 2), row(*shown_, 25), row(*shown_, 1));
    std::copy(cells.begin() + console::CellIndex(24, 1), cells.begin() + console::CellIndex(25, 1), row(*shown_, 24));
  }
  void ShowCursor(const console::Grid&, console::CursorPosition at) override {
    calls_.push_back(Call::kShowCursor);
    cursor_shown_at_ = at;
  }
  void HideCursor() override { calls_.push_back(Call::kHideCursor); }

  void ForgetCalls() { calls_.clear(); }
  // Something else (a command) drew on the terminal.
  void DrawOver(const console::Grid& cells) { shown_ = cells; }

  const std::vector<Call>& calls() const { return calls_; }
  // What a terminal shown the grid through ShowCells would show, if anything was shown.
  const std::optional<console::Grid>& shown() const { return shown_; }
  const std::optional<console::CursorPosition>& cursor_shown_at() const { return cursor_shown_at_; }
  // The cells the last ShowCells named.
  const console::CellSet& last_changed() const { return last_changed_; }

 private:
  std::vector<Call> calls_;
  console::CellSet last_changed_;
  std::optional<console::Grid> shown_;
  std::optional<console::CursorPosition> cursor_shown_at_;
};

// The cells where two grids differ, as "row,column: code/attribute -> code/attribute" lines (at most
// `limit`), so that a failing comparison names the cells instead of printing 2000 of them.
inline std::string GridDifferences(const console::Grid& expected, const console::Grid& actual, int limit = 8) {
  std::string out;
  int count = 0;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const console::ScreenCell& want = expected[console::CellIndex(row, column)];
      const console::ScreenCell& got = actual[console::CellIndex(row, column)];
      if (want == got) continue;
      if (count++ < limit) {
        out += std::to_string(row) + "," + std::to_string(column) + ": " + std::to_string(want.code) + "/" +
               std::to_string(want.attribute.value) + " -> " + std::to_string(got.code) + "/" +
               std::to_string(got.attribute.value) + "\n";
      }
    }
  }
  if (count > limit) out += "... " + std::to_string(count - limit) + " more\n";
  return out;
}

}  // namespace tests
