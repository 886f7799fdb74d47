// Rendering the grid: cursor moves and colour changes only where needed, never a scroll at the last cell.
#include "console/vt/renderer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>

#include "console/colours.h"
#include "console/vt/terminal_modes.h"

namespace console {

namespace {

constexpr int kMostDigits = 11;  // of any int

// Out of line, as the other rare paths of the cell drawing are: inlined, each would make every cell save
// and restore the registers it needs.
[[gnu::noinline]] char* WriteLargeNumber(int n, char* at) { return std::to_chars(at, at + kMostDigits, n).ptr; }

// Small numbers from a table: the end screen writes a row and a column for nearly every cell it draws.
[[gnu::always_inline]] inline char* WriteNumber(int n, char* at) {
  static constexpr char kTwoDigits[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  if (n >= 0 && n < 10) {
    *at = static_cast<char>('0' + n);
    return at + 1;
  }
  if (n >= 10 && n < 100) {
    std::memcpy(at, &kTwoDigits[static_cast<std::size_t>(n) * 2], 2);
    return at + 2;
  }
  return WriteLargeNumber(n, at);
}

template <typename Out>
void AppendNumber(int n, Out& out) {
  std::array<char, kMostDigits> digits{};
  const char* end = WriteNumber(n, digits.data());
  out += std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

// One colour of the pen in the terminal's colour system; `layer` 3 is the foreground, 4 the background.
template <typename Out>
void AppendColour(const PcColour& colour, ColourDepth depth, int layer, Out& out) {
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

// The sequence that turns the pen `from` into `to`, changing only what differs; from no pen, the
// complete attribute.
template <typename Out>
void AppendPenChange(std::optional<CellAttribute> from, CellAttribute to, ColourDepth depth, Out& out) {
  out += "\x1b[";
  const std::size_t parameters = out.size();
  if (!from) out += '0';
  const auto separate = [&] {
    if (out.size() > parameters) out += ';';
  };
  if (!from || from->foreground() != to.foreground()) {
    separate();
    AppendColour(kPcColours[to.foreground()], depth, kForegroundLayer, out);
  }
  if (!from || from->background() != to.background()) {
    separate();
    AppendColour(kPcColours[to.background()], depth, kBackgroundLayer, out);
  }
  if (to.blink() && (!from || !from->blink())) {
    separate();
    out += '5';
  }
  out += 'm';
}

constexpr ScreenCell kMarginCell{' ', CellAttribute{0x00}};

// What the end screen sends for a cell on average (its move, pen and glyph) in 256 colours.
constexpr std::size_t kBytesPerScatteredCell = 20;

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
  for (int code = 0; code < 256; ++code) {
    // Every table holds one character a code; a longer glyph would be drawn as its ASCII stand-in.
    if (!glyph_pieces_[code].Keep(glyphs_[code])) {
      glyphs_[code] = std::string(1, AsciiStandIn(static_cast<uint8_t>(code)));
      glyph_pieces_[code].Keep(glyphs_[code]);
    }
    repeatable_[code] = Repeatable(glyphs_[code], profile_.repeats);
  }
  const auto pen = [this](std::optional<CellAttribute> from, int to, PenPiece& piece) {
    std::string bytes;
    AppendPenChange(from, CellAttribute{static_cast<uint8_t>(to)}, profile_.colours, bytes);
    // Always kept: the longest pen, reset and both colours in true colour with blink, is 40 bytes.
    piece.Keep(bytes);
  };
  for (int value = 0; value < 256; ++value) pen(std::nullopt, value, complete_pens_[value]);
  for (int colour = 0; colour < 16; ++colour) {
    // From another foreground in the same background, steady to steady or blinking, and to blinking.
    const CellAttribute from{static_cast<uint8_t>(colour ^ 1)};
    pen(from, colour, recolour_pens_[0][colour]);
    pen(from, colour | 0x80, recolour_pens_[1][colour]);
  }
}

void Renderer::SetSize(int rows, int columns) {
  placement_ = GridPlacement(std::clamp(rows, 1, kMaxRows), std::clamp(columns, 1, kMaxColumns));
  pen_.reset();
  cursor_ = kNowhere;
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
void Renderer::Settle(const CellSet& changed, OutputBytes& out) {
  settle_owed_ = false;
  if (changed != kWholeGrid) return;
  constexpr uint8_t kNoBreakSpace = 255;
  out += "\x1b[H";
  out += glyphs_[kNoBreakSpace];
  cursor_ = kNowhere;
  pen_.reset();
}

std::string Renderer::Draw(const Grid& wanted, const CellSet& changed) {
  OutputBytes out;
  if (settle_owed_) Settle(changed, out);
  if (full_redraw_) {
    Redraw(wanted, out);
    ForgetPendingWrap();
    return out.Take();
  }
  if (margins_unknown_) DrawMargins(out);
  // Room for a move, a pen and a glyph a cell, so that a burst of scattered cells grows the output once.
  out.Reserve(static_cast<std::size_t>(changed.size()) * kBytesPerScatteredCell);
  const int first = CellIndex(placement_.first_row(), 1);
  const int last = CellIndex(placement_.last_row(), kColumns);
  const int first_column = placement_.first_column();
  const int last_column = placement_.last_column();
  // Only the changed cells are compared: the end screen shows a few dozen at once, spread over the grid.
  changed.ForEach([&](int index) {
    if (index < first || index > last) return;
    if (wanted[index] == shown_[index] && known_[index]) return;
    const int row = index / kColumns + 1;
    const int column = index % kColumns + 1;
    if (column < first_column || column > last_column) return;
    Put({placement_.top() + row, placement_.left() + column}, wanted[index], out);
    shown_[index] = wanted[index];
    known_[index] = true;
  });
  PayRun(out);
  ForgetPendingWrap();
  return out.Take();
}

// A wrap is relied on only within one draw: what the session sends between two draws (a frame's end, the
// cursor's visibility) may end it on some terminals, so the next draw moves explicitly.
void Renderer::ForgetPendingWrap() {
  if (cursor_.column > placement_.columns()) cursor_ = kNowhere;
}

void Renderer::Redraw(const Grid& wanted, OutputBytes& out) {
  DrawMargins(out);
  for (int row = placement_.first_row(); row <= placement_.last_row(); ++row) {
    for (int column = placement_.first_column(); column <= placement_.last_column(); ++column) {
      Put({placement_.top() + row, placement_.left() + column}, wanted[CellIndex(row, column)], out);
    }
  }
  PayRun(out);
  shown_ = wanted;
  known_.set();
  full_redraw_ = false;
}

std::string Renderer::Scroll(const Grid& wanted) {
  OutputBytes out;
  if (full_redraw_) return {};  // the next Draw sends everything anyway
  const int first = placement_.first_row();
  const int last = std::min(kScrollRows, placement_.last_row());
  if (last < first) return {};
  if (last > first) {
    // The terminal's own scroll, limited to the grid's rows, so that what it shows moves even where
    // we do not know it; the region is put back at once (which homes the cursor).
    out += "\x1b[";
    AppendNumber(placement_.top() + first, out);
    out += ';';
    AppendNumber(placement_.top() + last, out);
    out += 'r';
    cursor_ = kNowhere;
    MoveTo({placement_.top() + last, 1}, out);
    out +=
        "\x1b"
        "D\x1b[r";
    cursor_ = kNowhere;
  }
  const auto row_start = [](int row) { return CellIndex(row, 1); };
  std::copy(shown_.begin() + row_start(2), shown_.begin() + row_start(kScrollRows + 1), shown_.begin() + row_start(1));
  for (int index = 0; index < row_start(kScrollRows); ++index) known_[index] = known_[index + kColumns];
  // The row the terminal blanked, and the grid's row 24 if it is below the visible rows.
  for (const int row : {last, kScrollRows}) {
    for (int column = 1; column <= kColumns; ++column) known_[CellIndex(row, column)] = false;
  }
  DrawMarginsOfRow(placement_.top() + last, out);
  PayRun(out);
  out += Draw(wanted, CellSet::Span(row_start(last), CellIndex(kScrollRows, kColumns)));
  return out.Take();
}

// Margins are black: erased in black where the terminal erases in the current colour, else every cell
// written as a black blank, since an erase would leave the default colours behind.
void Renderer::DrawMargins(OutputBytes& out) {
  for (int row = 1; row <= placement_.rows(); ++row) DrawMarginsOfRow(row, out);
  PayRun(out);
  margins_unknown_ = false;
}

void Renderer::DrawMarginsOfRow(int row, OutputBytes& out) {
  const bool beside_grid = placement_.ShowsGridRow(row);
  if (profile_.erases_in_colour) {
    EraseMarginsOfRow(row, beside_grid, out);
    return;
  }
  const int left_end = beside_grid ? placement_.left() : placement_.columns();
  for (int column = 1; column <= left_end; ++column) Put({row, column}, kMarginCell, out);
  if (!beside_grid) return;
  for (int column = placement_.left() + kColumns + 1; column <= placement_.columns(); ++column)
    Put({row, column}, kMarginCell, out);
}

void Renderer::EraseMarginsOfRow(int row, bool beside_grid, OutputBytes& out) {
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
  if (placement_.left() > 0) erase(placement_.left(), "\x1b[1K");  // from the line's start to the cursor
  if (placement_.left() + kColumns < placement_.columns()) erase(placement_.left() + kColumns + 1, "\x1b[K");
}

[[gnu::always_inline]] inline void Renderer::Put(Position at, const ScreenCell& cell, OutputBytes& out) {
  // Writing the last column leaves the terminal's wrap pending, kept as the column after it: the next
  // character wraps to the next row (the set-up turns wrapping on), anything else moves explicitly.
  const auto advance = [&] { cursor_ = Position{at.row, at.column + 1}; };
  if (run_ && cursor_ == at && run_->cell.code == cell.code && pen_ == Shown(cell.attribute)) {
    ++run_->owed;
    advance();
    return;
  }
  PayRun(out);
  const bool wraps_here = cursor_.column > placement_.columns() && at.row == cursor_.row + 1 && at.column == 1;
  if (!wraps_here) MoveTo(at, out);
  Pen(cell.attribute, out);
  out += glyph_pieces_[cell.code];
  advance();
  if (repeatable_[cell.code]) run_ = Run{cell, 0};
}

// The owed cells of a run, repeated by the terminal where that is shorter than writing them.
[[gnu::always_inline]] inline void Renderer::PayRun(OutputBytes& out) {
  if (!run_) return;
  const Run run = *run_;
  run_.reset();
  // The end screen's cells are single: most runs owe nothing.
  if (run.owed > 0) PayOwed(run, out);
}

void Renderer::PayOwed(const Run& run, OutputBytes& out) {
  int owed = run.owed;
  const std::string& glyph = glyphs_[run.cell.code];
  // Some terminals (libvterm among them) leave a wrap pending when a repeat ends next to the last
  // column: the run's last cell is written out there instead.
  const int written_after = cursor_.column == placement_.columns() ? 1 : 0;
  owed -= written_after;
  std::string repeat = "\x1b[";
  AppendNumber(owed, repeat);
  repeat += 'b';
  if (owed > 0 && repeat.size() < glyph.size() * static_cast<std::size_t>(owed)) {
    out += repeat;
  } else {
    for (int i = 0; i < owed; ++i) out += glyph;
  }
  if (written_after > 0) out += glyph;
}

[[gnu::always_inline]] inline void Renderer::MoveTo(Position to, OutputBytes& out) {
  if (cursor_ == to) return;
  // Written in place: the end screen moves for nearly every cell it draws.
  char* const start = out.Room(2 * kMostDigits + 4);
  char* end = start;
  const auto add_number = [&](int n) { end = WriteNumber(n, end); };
  *end++ = '\x1b';
  *end++ = '[';
  if (cursor_.row == to.row && cursor_.column < to.column) {
    // Forward on the same row is shorter than an absolute move.
    const int distance = to.column - cursor_.column;
    if (distance > 1) add_number(distance);
    *end++ = 'C';
  } else {
    add_number(to.row);
    if (to.column > 1) {
      *end++ = ';';
      add_number(to.column);
    }
    *end++ = 'H';
  }
  out.Wrote(end);
  cursor_ = to;
}

[[gnu::always_inline]] inline CellAttribute Renderer::Shown(CellAttribute attribute) const {
  // The Linux framebuffer console turns blink into a bright background; a steady cell is closer.
  if (profile_.linux_console()) return CellAttribute{static_cast<uint8_t>(attribute.value & 0x7F)};
  return attribute;
}

[[gnu::always_inline]] inline void Renderer::Pen(CellAttribute attribute, OutputBytes& out) {
  const CellAttribute shown = Shown(attribute);
  if (pen_ == shown) return;
  // The complete attribute where the pen is unknown or blink goes off, and always on the console,
  // where 30-37 do not undo the brightness of 90-97; elsewhere only what changes.
  if (!pen_ || profile_.linux_console() || (pen_->blink() && !shown.blink())) {
    out += complete_pens_[shown.value];
  } else if (pen_->background() == shown.background() && pen_->foreground() != shown.foreground()) {
    out += recolour_pens_[shown.blink() && !pen_->blink() ? 1 : 0][shown.foreground()];
  } else {
    ChangePen(shown, out);
  }
  pen_ = shown;
}

void Renderer::ChangePen(CellAttribute shown, OutputBytes& out) const {
  AppendPenChange(pen_, shown, profile_.colours, out);
}

std::string Renderer::PlaceCursor(CursorPosition at) {
  OutputBytes out;
  const OutputPosition to = placement_.CursorAt(at);
  cursor_ = kNowhere;  // force the absolute move: the cursor's own place must be exact
  MoveTo({to.row, to.column}, out);
  return out.Take();
}

std::string Renderer::PlaceCursorForShell(CursorPosition at, const Grid& shown) {
  const bool black = std::all_of(shown.begin(), shown.end(), [this](const ScreenCell& cell) {
    return glyphs_[cell.code] == " " && Shown(cell.attribute).background() == 0;
  });
  const OutputPosition to = placement_.CursorForShell(at, black);
  OutputBytes out;
  cursor_ = kNowhere;  // force the absolute move: the cursor's own place must be exact
  MoveTo({to.row, to.column}, out);
  return out.Take();
}

std::string Renderer::HideCursor() const { return std::string(HideCursorBytes(profile_)); }

std::string Renderer::ShowCursor() const { return std::string(ShowCursorBytes(profile_)); }

CursorPosition Renderer::GridPosition(int terminal_row, int terminal_column) const {
  return placement_.GridPosition({terminal_row, terminal_column});
}

}  // namespace console
