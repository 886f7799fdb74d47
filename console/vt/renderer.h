// Renderer: the bytes that make the terminal show a grid, sending only what differs from what it shows.
#pragma once

#include <array>
#include <bitset>
#include <optional>
#include <string>

#include "console/cell_set.h"
#include "console/grid_placement.h"
#include "console/screen_cell.h"
#include "console/vt/glyph_table.h"
#include "console/vt/terminal_profile.h"

namespace console {

class Renderer {
 public:
  Renderer(TerminalProfile profile, GlyphTable glyphs);

  // The terminal's size, and the grid placed on it (grid_placement.h). Everything is drawn again at the next Draw. A
  // size beyond kMaxRows x kMaxColumns, which no real screen has (an 8K screen in a 4x6 font has 1920 columns and 720
  // rows), is a broken emulator's report and counts as that, so that what a paint sends stays bounded.
  void Resize(int rows, int columns);
  static constexpr int kMaxRows = 1024;
  static constexpr int kMaxColumns = 2048;
  // Forget what the terminal shows, because something else drew on it: from now on every cell the
  // grid changes is sent, and the margins are blanked again, but what it does not change stays; a
  // character the other program cut off is ended where the next Draw of the whole grid covers it.
  // Takes the terminal's size at the same time.
  void Invalidate(int rows, int columns);
  // Bytes that bring the terminal from what it shows to `wanted`; outside `changed` the two agree.
  std::string Draw(const Grid& wanted, const CellSet& changed = kWholeGrid);
  // Grid rows 1-24 moved up by one row and row 24 was blanked in `wanted`: the bytes that scroll what
  // the terminal shows the same way, whether or not we know it, and draw the row that comes in.
  std::string Scroll(const Grid& wanted);
  // Bytes that put the terminal's cursor on a grid position (column 81 shows on column 80).
  std::string PlaceCursor(CursorPosition at);
  // The same for the program's end (GridPlacement::CursorForShell).
  std::string PlaceCursorForShell(CursorPosition at, const Grid& shown);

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
  // A run of equal cells whose first cell is written and the rest are still owed.
  struct Run {
    ScreenCell cell;
    int owed = 0;
  };
  void SetSize(int rows, int columns);
  void Redraw(const Grid& wanted, std::string& out);
  void Settle(const CellSet& changed, std::string& out);
  void DrawMargins(std::string& out);
  void DrawMarginsOfRow(int row, std::string& out);
  void EraseMarginsOfRow(int row, bool beside_grid, std::string& out);
  void MoveTo(Position to, std::string& out);
  void Pen(CellAttribute attribute, std::string& out);
  void Put(Position at, const ScreenCell& cell, std::string& out);
  void PayRun(std::string& out);
  void ForgetPendingWrap();
  CellAttribute Shown(CellAttribute attribute) const;

  TerminalProfile profile_;
  GlyphTable glyphs_;
  std::bitset<256> repeatable_;  // codes whose glyph the terminal repeats correctly
  // Ready-made pens, made once for the profile: the complete one of each attribute, and the change of
  // the foreground in the same background, blink kept or (second row) turned on, which is nearly all
  // the end screen sends.
  std::array<std::string, 256> complete_pens_;
  std::array<std::array<std::string, 16>, 2> recolour_pens_;
  GridPlacement placement_;  // the terminal's size and the grid's place on it
  Grid shown_{};
  std::bitset<kCells> known_;  // cells whose shown_ is what the terminal shows
  bool full_redraw_ = true;    // at start and after a resize: every cell and the margins
  bool margins_unknown_ = false;
  bool settle_owed_ = false;
  std::optional<CellAttribute> pen_;
  std::optional<Position> cursor_;  // one column past the last while the terminal's wrap is pending
  std::optional<Run> run_;
};

}  // namespace console
