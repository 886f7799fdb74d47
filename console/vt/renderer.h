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
#include "console/vt/output_bytes.h"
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
  static constexpr Position kNowhere{0, 0};
  // A run of equal cells whose first cell is written and the rest are still owed.
  struct Run {
    ScreenCell cell;
    int owed = 0;
  };
  void SetSize(int rows, int columns);
  void Redraw(const Grid& wanted, OutputBytes& out);
  void Settle(const CellSet& changed, OutputBytes& out);
  void DrawMargins(OutputBytes& out);
  void DrawMarginsOfRow(int row, OutputBytes& out);
  void EraseMarginsOfRow(int row, bool beside_grid, OutputBytes& out);
  void MoveTo(Position to, OutputBytes& out);
  void Pen(CellAttribute attribute, OutputBytes& out);
  void Put(Position at, const ScreenCell& cell, OutputBytes& out);
  void PayRun(OutputBytes& out);
  // The rare paths of drawing a cell, out of line (renderer.cc says why).
  [[gnu::noinline]] void PayOwed(const Run& run, OutputBytes& out);
  [[gnu::noinline]] void ChangePen(CellAttribute shown, OutputBytes& out) const;
  void ForgetPendingWrap();
  CellAttribute Shown(CellAttribute attribute) const;

  TerminalProfile profile_;
  GlyphTable glyphs_;
  // Each glyph as a piece of its own, and the pens ready-made for the profile: the complete one of each
  // attribute, and the change of the foreground in the same background, blink kept or (second row)
  // turned on, which is nearly all the end screen sends.
  using GlyphPiece = Piece<7>;  // a character in UTF-8 is four bytes at most
  using PenPiece = Piece<47>;   // the longest: reset, both colours as true colour, and blink
  std::array<GlyphPiece, 256> glyph_pieces_;
  std::bitset<256> repeatable_;  // codes whose glyph the terminal repeats correctly
  std::array<PenPiece, 256> complete_pens_;
  std::array<std::array<PenPiece, 16>, 2> recolour_pens_;
  GridPlacement placement_;  // the terminal's size and the grid's place on it
  Grid shown_{};
  std::bitset<kCells> known_;  // cells whose shown_ is what the terminal shows
  bool full_redraw_ = true;    // at start and after a resize: every cell and the margins
  bool margins_unknown_ = false;
  bool settle_owed_ = false;
  std::optional<CellAttribute> pen_;
  // Where the terminal's cursor is, one column past the last while its wrap is pending; row 0 where
  // that is not known, which no position compares equal or next to.
  Position cursor_ = kNowhere;
  std::optional<Run> run_;
};

}  // namespace console
