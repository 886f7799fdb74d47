// Rendering the grid: cursor moves and colour changes only where needed, never a scroll at the last cell.
#include "console/vt/renderer.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "console/colours.h"
#include "console/vt/terminal_modes.h"

namespace console {

namespace {

// Without a string of its own: the end screen appends a few numbers for every cell it draws.
void AppendNumber(int n, std::string& out) {
  std::array<char, 12> digits{};
  char* end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
  out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

// One colour of the pen in the terminal's colour system; `layer` 3 is the foreground, 4 the background.
void AppendColour(const PcColour& colour, ColourDepth depth, int layer, std::string& out) {
  switch (depth) {
    case ColourDepth::kAnsi16:
      // Bright foregrounds as 90-97; backgrounds are only ever 0-7.
      AppendNumber(colour.ansi < 8 ? layer * 10 + colour.ansi : (layer + 6) * 10 + colour.ansi - 8, out);
      return;
    case ColourDepth::kCube256:
      AppendNumber(layer * 10 + 8, out);
      out += ";5;";
      AppendNumber(colour.cube, out);
      return;
    case ColourDepth::kTrueColour:
      AppendNumber(layer * 10 + 8, out);
      out += ";2;";
      AppendNumber(colour.red, out);
      out += ';';
      AppendNumber(colour.green, out);
      out += ';';
      AppendNumber(colour.blue, out);
      return;
  }
}

constexpr int kForegroundLayer = 3;
constexpr int kBackgroundLayer = 4;

constexpr ScreenCell kMarginCell{' ', CellAttribute{0x00}};

bool Repeatable(const std::string& glyph, Repeats repeats) {
  switch (repeats) {
    case Repeats::kNone:
      return false;
    case Repeats::kAsciiOnly:
      return glyph.size() == 1 && static_cast<unsigned char>(glyph[0]) < 0x80;
    case Repeats::kAll:
      // One character: the terminal repeats only the last one.
      return std::count_if(glyph.begin(), glyph.end(),
                           [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }) == 1;
  }
  return false;
}

}  // namespace

Renderer::Renderer(TerminalProfile profile, GlyphTable glyphs) : profile_(profile), glyphs_(std::move(glyphs)) {
  for (int code = 0; code < 256; ++code) repeatable_[code] = Repeatable(glyphs_[code], profile_.repeats);
}

void Renderer::SetSize(int rows, int columns) {
  rows_ = std::clamp(rows, 1, kMaxRows);
  columns_ = std::clamp(columns, 1, kMaxColumns);
  // Truncating division: centred when larger; when smaller the odd row or column is cut at the end.
  top_ = (rows_ - kRows) / 2;
  left_ = (columns_ - kColumns) / 2;
  pen_.reset();
  cursor_.reset();
}

void Renderer::Resize(int rows, int columns) {
  SetSize(rows, columns);
  full_redraw_ = true;
}

void Renderer::Invalidate(int rows, int columns) {
  SetSize(rows, columns);
  known_.reset();
  full_redraw_ = false;
  margins_unknown_ = true;
  settle_owed_ = true;
}

// A UTF-8 character that another program cut off short (or the echo of one) is ended by the terminal
// only at the next character that is not ASCII, which it would garble and push on by a cell: a
// no-break space at the top-left corner takes that, when the cells it can touch are drawn again next.
void Renderer::Settle(CellRange changed, std::string& out) {
  settle_owed_ = false;
  if (changed.first > kWholeGrid.first || changed.last < kWholeGrid.last) return;
  constexpr uint8_t kNoBreakSpace = 255;
  out += "\x1b[H";
  out += glyphs_[kNoBreakSpace];
  cursor_.reset();
  pen_.reset();
}

std::string Renderer::Draw(const Grid& wanted, CellRange changed) {
  std::string out;
  if (settle_owed_) Settle(changed, out);
  if (full_redraw_) {
    Redraw(wanted, out);
    return out;
  }
  if (margins_unknown_) DrawMargins(out);
  const int first = std::max(changed.first, CellIndex(FirstGridRow(), 1));
  const int last = std::min(changed.last, CellIndex(LastGridRow(), kColumns));
  // The end screen shows a few dozen changed cells spread over the grid at once: the cells between
  // are compared as they are, and the bitset is read only where one is unknown.
  const bool all_known = known_.all();
  for (int index = first; index <= last; ++index) {
    if (wanted[index] == shown_[index] && (all_known || known_[index])) continue;
    const int row = index / kColumns + 1;
    const int column = index % kColumns + 1;
    if (column < FirstGridColumn() || column > LastGridColumn()) continue;
    Put({top_ + row, left_ + column}, wanted[index], out);
    shown_[index] = wanted[index];
    known_[index] = true;
  }
  PayRun(out);
  return out;
}

void Renderer::Redraw(const Grid& wanted, std::string& out) {
  DrawMargins(out);
  for (int row = FirstGridRow(); row <= LastGridRow(); ++row) {
    for (int column = FirstGridColumn(); column <= LastGridColumn(); ++column) {
      Put({top_ + row, left_ + column}, wanted[CellIndex(row, column)], out);
    }
  }
  PayRun(out);
  shown_ = wanted;
  known_.set();
  full_redraw_ = false;
}

std::string Renderer::Scroll(const Grid& wanted) {
  std::string out;
  if (full_redraw_) return out;  // the next Draw sends everything anyway
  constexpr int kScrollBottom = 24;
  const int first = FirstGridRow();
  const int last = std::min(kScrollBottom, LastGridRow());
  if (last < first) return out;
  if (last > first) {
    // The terminal's own scroll, limited to the grid's rows, so that what it shows moves even where
    // we do not know it; the region is put back at once (which homes the cursor).
    out += "\x1b[";
    AppendNumber(top_ + first, out);
    out += ';';
    AppendNumber(top_ + last, out);
    out += 'r';
    cursor_.reset();
    MoveTo({top_ + last, 1}, out);
    out +=
        "\x1b"
        "D\x1b[r";
    cursor_.reset();
  }
  const auto row_start = [](int row) { return CellIndex(row, 1); };
  std::copy(shown_.begin() + row_start(2), shown_.begin() + row_start(kScrollBottom + 1),
            shown_.begin() + row_start(1));
  for (int index = 0; index < row_start(kScrollBottom); ++index) known_[index] = known_[index + kColumns];
  // The row the terminal blanked, and the grid's row 24 if it is below the visible rows.
  for (const int row : {last, kScrollBottom}) {
    for (int column = 1; column <= kColumns; ++column) known_[CellIndex(row, column)] = false;
  }
  DrawMarginsOfRow(top_ + last, out);
  PayRun(out);
  out += Draw(wanted, CellRange{row_start(last), CellIndex(kScrollBottom, kColumns)});
  return out;
}

// Margins are black: erased in black where the terminal erases in the current colour, else every cell
// written as a black blank, since an erase would leave the default colours behind.
void Renderer::DrawMargins(std::string& out) {
  for (int row = 1; row <= rows_; ++row) DrawMarginsOfRow(row, out);
  PayRun(out);
  margins_unknown_ = false;
}

void Renderer::DrawMarginsOfRow(int row, std::string& out) {
  const int grid_row = row - top_;
  const bool beside_grid = grid_row >= 1 && grid_row <= kRows;
  if (profile_.erases_in_colour) {
    EraseMarginsOfRow(row, beside_grid, out);
    return;
  }
  const int left_end = beside_grid ? left_ : columns_;
  for (int column = 1; column <= left_end; ++column) Put({row, column}, kMarginCell, out);
  if (!beside_grid) return;
  for (int column = left_ + kColumns + 1; column <= columns_; ++column) Put({row, column}, kMarginCell, out);
}

void Renderer::EraseMarginsOfRow(int row, bool beside_grid, std::string& out) {
  const auto erase = [&](int column, std::string_view sequence) {
    PayRun(out);
    MoveTo({row, column}, out);
    Pen(kMarginCell.attribute, out);
    out += sequence;
  };
  if (!beside_grid) {
    erase(1, "\x1b[2K");
    return;
  }
  if (left_ > 0) erase(left_, "\x1b[1K");  // from the line's start to the cursor
  if (left_ + kColumns < columns_) erase(left_ + kColumns + 1, "\x1b[K");
}

void Renderer::Put(Position at, const ScreenCell& cell, std::string& out) {
  const auto advance = [&] {
    // Writing the last column leaves the terminal's wrap pending; only an explicit move may follow.
    cursor_ = at.column == columns_ ? std::nullopt : std::optional<Position>({at.row, at.column + 1});
  };
  if (run_ && cursor_ == at && run_->cell.code == cell.code && pen_ == Shown(cell.attribute)) {
    ++run_->owed;
    advance();
    return;
  }
  PayRun(out);
  MoveTo(at, out);
  Pen(cell.attribute, out);
  out += glyphs_[cell.code];
  advance();
  if (repeatable_[cell.code]) run_ = Run{cell, 0};
}

// The owed cells of a run, repeated by the terminal where that is shorter than writing them.
void Renderer::PayRun(std::string& out) {
  if (!run_) return;
  const std::string& glyph = glyphs_[run_->cell.code];
  const int owed = run_->owed;
  run_.reset();
  if (owed == 0) return;
  std::string repeat = "\x1b[";
  AppendNumber(owed, repeat);
  repeat += 'b';
  if (repeat.size() < glyph.size() * static_cast<std::size_t>(owed)) {
    out += repeat;
    // Some terminals (libvterm among them) leave a wrap pending when a repeat ends next to the last
    // column, so the next cell there is placed explicitly.
    if (cursor_ && cursor_->column == columns_) cursor_.reset();
    return;
  }
  for (int i = 0; i < owed; ++i) out += glyph;
}

void Renderer::MoveTo(Position to, std::string& out) {
  if (cursor_ == to) return;
  out += "\x1b[";
  if (cursor_ && cursor_->row == to.row && cursor_->column < to.column) {
    // Forward on the same row is shorter than an absolute move.
    const int distance = to.column - cursor_->column;
    if (distance > 1) AppendNumber(distance, out);
    out += 'C';
  } else {
    AppendNumber(to.row, out);
    if (to.column > 1) {
      out += ';';
      AppendNumber(to.column, out);
    }
    out += 'H';
  }
  cursor_ = to;
}

CellAttribute Renderer::Shown(CellAttribute attribute) const {
  // The Linux framebuffer console turns blink into a bright background; a steady cell is closer.
  if (profile_.linux_console()) return CellAttribute{static_cast<uint8_t>(attribute.value & 0x7F)};
  return attribute;
}

void Renderer::Pen(CellAttribute attribute, std::string& out) {
  const CellAttribute shown = Shown(attribute);
  if (pen_ == shown) return;
  // The complete attribute where the pen is unknown or blink goes off, and always on the console,
  // where 30-37 do not undo the brightness of 90-97; elsewhere only what changes.
  const bool complete = !pen_ || profile_.linux_console() || (pen_->blink() && !shown.blink());
  out += "\x1b[";
  const std::size_t parameters = out.size();
  if (complete) out += '0';
  const auto separate = [&] {
    if (out.size() > parameters) out += ';';
  };
  if (complete || pen_->foreground() != shown.foreground()) {
    separate();
    AppendColour(kPcColours[shown.foreground()], profile_.colours, kForegroundLayer, out);
  }
  if (complete || pen_->background() != shown.background()) {
    separate();
    AppendColour(kPcColours[shown.background()], profile_.colours, kBackgroundLayer, out);
  }
  if (shown.blink() && (complete || !pen_->blink())) {
    separate();
    out += '5';
  }
  out += 'm';
  pen_ = shown;
}

std::string Renderer::PlaceCursor(CursorPosition at) {
  std::string out;
  const int row = std::clamp(top_ + at.row, 1, rows_);
  const int column = std::clamp(left_ + std::min(at.column, kColumns), 1, columns_);
  cursor_.reset();  // force the absolute move: the cursor's own place must be exact
  MoveTo({row, column}, out);
  return out;
}

std::string Renderer::PlaceCursorForShell(CursorPosition at, const Grid& shown) {
  const bool empty = std::all_of(shown.begin(), shown.end(), [this](const ScreenCell& cell) {
    return glyphs_[cell.code] == " " && Shown(cell.attribute).background() == 0;
  });
  if (!empty) return PlaceCursor(at);
  std::string out;
  cursor_.reset();
  MoveTo({std::min(at.row, rows_), std::min(std::min(at.column, kColumns), columns_)}, out);
  return out;
}

std::string Renderer::HideCursor() const { return std::string(HideCursorBytes(profile_)); }

std::string Renderer::ShowCursor() const { return std::string(ShowCursorBytes(profile_)); }

CursorPosition Renderer::GridPosition(int terminal_row, int terminal_column) const {
  return {std::clamp(terminal_row - top_, 1, kRows), std::clamp(terminal_column - left_, 1, kColumns)};
}

}  // namespace console
