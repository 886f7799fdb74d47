// Renderer: the bytes that make the terminal show a grid, sending only what differs from what it shows.
#pragma once

#include <bitset>
#include <optional>
#include <string>

#include "console/glyph_table.h"
#include "console/screen_cell.h"
#include "console/terminal_profile.h"

namespace console {

class Renderer {
 public:
  Renderer(TerminalProfile profile, GlyphTable glyphs);

  // The terminal's size; the grid is centred on a larger one and clipped on a smaller one.
  void Resize(int rows, int columns);
  // Forget what the terminal shows, because something else drew on it: from now on every cell the
  // grid changes is sent, and the margins are blanked again, but what it does not change stays.
  void Invalidate();
  // Bytes that bring the terminal from what it shows to `wanted`; outside `changed` the two agree.
  std::string Draw(const Grid& wanted, CellRange changed = kWholeGrid);
  // Bytes that put the terminal's cursor on a grid position (column 81 shows on column 80).
  std::string PlaceCursor(CursorPosition at);

  std::string HideCursor() const;
  std::string ShowCursor() const;
  // A terminal position (1-based) as the nearest grid position.
  CursorPosition GridPosition(int terminal_row, int terminal_column) const;

  const TerminalProfile& profile() const { return profile_; }

 private:
  struct Position {
    int row, column;  // 1-based terminal coordinates
    friend bool operator==(Position, Position) = default;
  };
  void Redraw(const Grid& wanted, std::string& out);
  void DrawMargins(std::string& out);
  void MoveTo(Position to, std::string& out);
  void Pen(CellAttribute attribute, std::string& out);
  void Put(Position at, const ScreenCell& cell, std::string& out);
  void PutMarginRun(int row, int first_column, int last_column, std::string& out);
  CellAttribute Shown(CellAttribute attribute) const;

  TerminalProfile profile_;
  GlyphTable glyphs_;
  int rows_ = kRows;
  int columns_ = kColumns;
  int top_ = 0;   // rows above the grid
  int left_ = 0;  // columns left of the grid
  Grid shown_{};
  std::bitset<kRows * kColumns> known_;  // cells whose shown_ is what the terminal shows
  bool full_redraw_ = true;              // at start and after a resize: every cell and the margins
  bool margins_unknown_ = false;
  std::optional<CellAttribute> pen_;
  std::optional<Position> cursor_;  // unknown after the last column was written (wrap pending)
};

}  // namespace console
