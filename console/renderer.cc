// Rendering the grid: cursor moves and colour changes only where needed, never a scroll at the last cell.
#include "console/renderer.h"

#include <algorithm>

#include "console/colours.h"

namespace console {

namespace {

void AppendNumber(int n, std::string& out) { out += std::to_string(n); }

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

}  // namespace

Renderer::Renderer(TerminalProfile profile, GlyphTable glyphs) : profile_(profile), glyphs_(std::move(glyphs)) {}

void Renderer::Resize(int rows, int columns) {
  rows_ = std::max(rows, 1);
  columns_ = std::max(columns, 1);
  top_ = std::max(0, (rows_ - kRows) / 2);
  left_ = std::max(0, (columns_ - kColumns) / 2);
  full_redraw_ = true;
  pen_.reset();
  cursor_.reset();
}

void Renderer::Invalidate() {
  known_.reset();
  margins_unknown_ = true;
  pen_.reset();
  cursor_.reset();
}

std::string Renderer::Draw(const Grid& wanted, CellRange changed) {
  std::string out;
  if (full_redraw_) {
    Redraw(wanted, out);
    return out;
  }
  if (margins_unknown_) DrawMargins(out);
  const int visible_rows = std::min(kRows, rows_ - top_);
  const int visible_columns = std::min(kColumns, columns_ - left_);
  const int last = std::min(changed.last, CellIndex(std::max(visible_rows, 1), kColumns));
  for (int index = std::max(changed.first, 0); index <= last; ++index) {
    if (known_[index] && wanted[index] == shown_[index]) continue;
    const int row = index / kColumns + 1;
    const int column = index % kColumns + 1;
    if (row > visible_rows || column > visible_columns) continue;
    Put({top_ + row, left_ + column}, wanted[index], out);
    shown_[index] = wanted[index];
    known_[index] = true;
  }
  return out;
}

void Renderer::Redraw(const Grid& wanted, std::string& out) {
  DrawMargins(out);
  for (int row = 1; row <= std::min(kRows, rows_ - top_); ++row) {
    for (int column = 1; column <= std::min(kColumns, columns_ - left_); ++column) {
      Put({top_ + row, left_ + column}, wanted[CellIndex(row, column)], out);
    }
  }
  shown_ = wanted;
  known_.set();
  full_redraw_ = false;
}

// Every margin cell is written as a black blank: ED would leave default colours behind on a terminal
// without background-colour erase.
void Renderer::DrawMargins(std::string& out) {
  for (int row = 1; row <= rows_; ++row) {
    const int grid_row = row - top_;
    if (grid_row < 1 || grid_row > kRows) {
      PutMarginRun(row, 1, columns_, out);
      continue;
    }
    PutMarginRun(row, 1, left_, out);
    PutMarginRun(row, left_ + kColumns + 1, columns_, out);
  }
  margins_unknown_ = false;
}

void Renderer::PutMarginRun(int row, int first_column, int last_column, std::string& out) {
  for (int column = first_column; column <= last_column; ++column) Put({row, column}, kMarginCell, out);
}

void Renderer::Put(Position at, const ScreenCell& cell, std::string& out) {
  MoveTo(at, out);
  Pen(cell.attribute, out);
  out += glyphs_[cell.code];
  // Writing the last column leaves the terminal's wrap pending; only an explicit move may follow.
  cursor_ = at.column == columns_ ? std::nullopt : std::optional<Position>({at.row, at.column + 1});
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
    out += ';';
    AppendNumber(to.column, out);
    out += 'H';
  }
  cursor_ = to;
}

CellAttribute Renderer::Shown(CellAttribute attribute) const {
  // The Linux framebuffer console turns blink into a bright background; a steady cell is closer.
  if (profile_.linux_console) return CellAttribute{static_cast<uint8_t>(attribute.value & 0x7F)};
  return attribute;
}

void Renderer::Pen(CellAttribute attribute, std::string& out) {
  const CellAttribute shown = Shown(attribute);
  if (pen_ == shown) return;
  // Always the complete attribute: on the console 30-37 do not undo the brightness of 90-97.
  out += "\x1b[0;";
  AppendColour(kPcColours[shown.foreground()], profile_.colours, kForegroundLayer, out);
  out += ';';
  AppendColour(kPcColours[shown.background()], profile_.colours, kBackgroundLayer, out);
  if (shown.blink()) out += ";5";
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

std::string Renderer::HideCursor() const { return profile_.linux_console ? "\x1b[?25l\x1b[?1c" : "\x1b[?25l"; }

std::string Renderer::ShowCursor() const { return profile_.linux_console ? "\x1b[?25h\x1b[?0c" : "\x1b[?25h"; }

CursorPosition Renderer::GridPosition(int terminal_row, int terminal_column) const {
  return {std::clamp(terminal_row - top_, 1, kRows), std::clamp(terminal_column - left_, 1, kColumns)};
}

}  // namespace console
