// The floor encoder: the cells cut into runs, and for each run the pen and the way to draw it chosen by
// dynamic programming over the pen in force and whether the terminal's wrap is pending.
#include "bench/paint_floor.h"

#include <algorithm>
#include <bitset>
#include <limits>
#include <optional>

#include "console/colours.h"
#include "console/vt/glyph_table.h"

namespace bench {

namespace {

using console::CellAttribute;
using console::ColourDepth;
using console::kColumns;
using console::TerminalProfile;

std::string Number(int n) { return std::to_string(n); }

// The SGR parameter that sets one colour: 3 is the foreground layer, 4 the background.
std::string ColourParameter(int pc, int layer, ColourDepth depth) {
  // `pc` is the PC's own colour number. It only picks the table entry, and the numbers sent come
  // from that entry.
  const console::PcColour& colour = console::kPcColours[static_cast<std::size_t>(pc)];
  switch (depth) {
    case ColourDepth::kAnsi16:
      // ANSI 0-7 go to 30-37 or 40-47, and 8-15 to 90-97 or 100-107. Foreground 4 gives 3 * 10 + 4
      // = 34; foreground 12 gives (3 + 6) * 10 + 12 - 8 = 94.
      return Number(colour.ansi < 8 ? layer * 10 + colour.ansi : (layer + 6) * 10 + colour.ansi - 8);
    case ColourDepth::kCube256:
      return Number(layer * 10 + 8) + ";5;" + Number(colour.cube);
    case ColourDepth::kTrueColour:
      return Number(layer * 10 + 8) + ";2;" + Number(colour.red) + ";" + Number(colour.green) + ";" +
             Number(colour.blue);
  }
  return {};
}

bool Bright(int pc) { return console::kPcColours[static_cast<std::size_t>(pc)].ansi >= 8; }

// One past the 256 values an attribute byte can hold, so it cannot collide with a real pen;
// `kPens` counts it too.
constexpr int kUnknownPen = 256;
constexpr int kPens = 257;

// The shortest SGR from one pen (kUnknownPen: anything may be set) to another.
std::string PenChange(int from, int to, const TerminalProfile& profile) {
  if (from == to) return {};
  const CellAttribute want{static_cast<uint8_t>(to)};
  // The leading 0 resets everything, so this form is right whatever the pen was. It is the only
  // one usable from an unknown pen.
  std::string complete = "\x1b[0;" + ColourParameter(want.foreground(), 3, profile.colours) + ";" +
                         ColourParameter(want.background(), 4, profile.colours) + (want.blink() ? ";5m" : "m");
  if (from == kUnknownPen) return complete;
  const CellAttribute have{static_cast<uint8_t>(from)};
  std::vector<std::string> parameters;
  if (have.foreground() != want.foreground()) {
    // On the Linux console 30-37 leave the brightness that 90-97 set.
    if (profile.linux_console() && Bright(have.foreground()) && !Bright(want.foreground())) parameters.push_back("22");
    parameters.push_back(ColourParameter(want.foreground(), 3, profile.colours));
  }
  if (have.background() != want.background())
    parameters.push_back(ColourParameter(want.background(), 4, profile.colours));
  if (have.blink() != want.blink()) parameters.push_back(want.blink() ? "5" : "25");
  // Only what differs is named. With 16 colours, a change of background alone to ANSI 4 is
  // `ESC[44m`, 5 bytes, where the complete form `ESC[0;37;44m` takes 10.
  std::string delta = "\x1b[";
  for (std::size_t i = 0; i < parameters.size(); ++i) delta += (i ? ";" : "") + parameters[i];
  delta += 'm';
  return delta.size() < complete.size() ? delta : complete;
}

// Whether the terminal's repeat sequence can stand for further copies of this glyph. The sequence
// repeats one character, so the glyph must be exactly one; UTF-8 continuation bytes (10xxxxxx) are
// left out of the count, and a three-byte glyph still counts as 1.
bool Repeatable(const std::string& glyph, console::Repeats repeats) {
  const auto starts =
      std::count_if(glyph.begin(), glyph.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  switch (repeats) {
    case console::Repeats::kNone:
      return false;
    case console::Repeats::kAsciiOnly:
      return glyph.size() == 1 && static_cast<unsigned char>(glyph[0]) < 0x80;
    case console::Repeats::kAll:
      return starts == 1;
  }
  return false;
}

// Equal cells side by side on one row; a blank run only needs its background.
struct Run {
  int row, column, length;
  std::string glyph;
  CellAttribute attribute;
  bool blank;
  bool first_of_segment;  // an absolute move puts the cursor there
};

bool Blank(const FloorCell& cell) { return cell.glyph == " "; }

// Runs keep the order of the spans and never cross from one span into the next, so each lies
// within one row. A span whose last column is before its first yields no run.
std::vector<Run> RunsOf(const FloorGrid& cells, const std::vector<FloorSpan>& spans) {
  std::vector<Run> runs;
  for (const FloorSpan& span : spans) {
    bool first = true;
    for (int column = span.first; column <= span.last; ++column) {
      const FloorCell& cell = cells[static_cast<std::size_t>(console::CellIndex(span.row, column))];
      if (!first && column > span.first) {
        Run& last = runs.back();
        // Blanks join on background alone, so the run keeps the attribute of its first cell and
        // the foregrounds of later blanks are dropped. Other cells must match in glyph and whole
        // attribute.
        const bool same = Blank(cell) ? last.blank && last.attribute.background() == cell.attribute.background()
                                      : !last.blank && last.glyph == cell.glyph && last.attribute == cell.attribute;
        if (same) {
          ++last.length;
          continue;
        }
      }
      runs.push_back({span.row, column, 1, cell.glyph, cell.attribute, Blank(cell), first});
      first = false;
    }
  }
  return runs;
}

// The erases leave the cursor in different places: after `kEraseChars` it is stepped past the run,
// after `kEraseLine` it stays put or goes to the next row, and `kEraseBelow` ends the paint.
enum class Way { kPrint, kRepeat, kEraseChars, kEraseLine, kEraseBelow };

// One entry of the table in `Encode`: how the run before this point was drawn, the total bytes so
// far, and the state it was drawn from, which lets the best path be walked backwards. The maximum
// cost marks a state not reached.
struct Step {
  int previous_state = -1;
  int pen = 0;
  Way way = Way::kPrint;
  std::size_t cost = std::numeric_limits<std::size_t>::max();
};

// State: pen * 2 + whether the wrap is pending after the last column was written.
int State(int pen, bool pending) { return pen * 2 + (pending ? 1 : 0); }

// Parameters equal to 1 are the terminal's default and are left out where that saves bytes: row 5,
// column 1 is `ESC[5H`.
std::string CursorTo(int row, int column) {
  if (row == 1 && column == 1) return "\x1b[H";
  return "\x1b[" + Number(row) + (column > 1 ? ";" + Number(column) : "") + "H";
}

// The bytes for one run once cursor and pen are set. `Encode` calls it both to price a way and to
// write it, so the costs compared are the lengths sent. `continues` matters to `kEraseLine` alone.
std::string Draw(const Run& run, Way way, bool continues) {
  switch (way) {
    case Way::kPrint: {
      std::string out;
      for (int i = 0; i < run.length; ++i) out += run.glyph;
      return out;
    }
    case Way::kRepeat: {
      // libvterm leaves a wrap pending when a repeat ends next to the last column, so such a run ends
      // with its last glyph written out.
      const bool before_last_column = run.column + run.length - 1 == kColumns - 1;
      // With 80 columns, 10 cells from column 70 end at 79: one glyph, 8 repeats, one glyph. From
      // column 71 they end at 80: one glyph and 9 repeats.
      const int repeated = run.length - 1 - (before_last_column ? 1 : 0);
      return run.glyph + "\x1b[" + (repeated > 1 ? Number(repeated) : "") + "b" + (before_last_column ? run.glyph : "");
    }
    case Way::kEraseChars:
      // Erasing characters does not move the cursor, so a move right by the same count follows.
      // That move cannot pass the last column, which is why `Encode` offers this way only to runs
      // ending before it.
      return "\x1b[" + (run.length > 1 ? Number(run.length) : "") + "X\x1b[" +
             (run.length > 1 ? Number(run.length) : "") + "C";
    case Way::kEraseLine:
      // The erase leaves the cursor where the run began; when the next run follows without a move
      // of its own, CR LF takes it to the start of the next row.
      return continues ? "\x1b[K\r\n" : "\x1b[K";
    case Way::kEraseBelow:
      return "\x1b[J";
  }
  return {};
}

// A forward pass fills `best` run by run, the cheapest end is picked, the path is traced back and
// then replayed into bytes. `flowing` means one cursor move for everything, so the spans must then
// be whole rows in screen order. With no runs the result is empty.
std::string Encode(const FloorGrid& cells, const TerminalProfile& profile, const std::vector<FloorSpan>& spans,
                   bool flowing) {
  const std::vector<Run> runs = RunsOf(cells, spans);
  std::bitset<256> used;
  for (const Run& run : runs) used[run.attribute.value] = true;
  // Whether the runs from k on are blanks in one background.
  std::vector<bool> blank_tail(runs.size() + 1, true);
  // Backwards, because each entry depends on the one after it.
  for (std::size_t k = runs.size(); k-- > 0;) {
    blank_tail[k] = runs[k].blank && blank_tail[k + 1] &&
                    (k + 1 == runs.size() || runs[k + 1].attribute.background() == runs[k].attribute.background());
  }
  // best[k][state]: the cheapest way to have drawn runs [0, k) and stand in `state`.
  std::vector<std::vector<Step>> best(runs.size() + 1, std::vector<Step>(kPens * 2));
  best[0][State(kUnknownPen, false)].cost = 0;
  // An erase below covers all remaining runs, so it has no place in `best[k + 1]`; the cheapest
  // such ending is kept apart here.
  std::size_t finished_cost = std::numeric_limits<std::size_t>::max();
  int finished_state = -1;
  std::size_t finished_run = 0;
  Step finished_step;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const Run& run = runs[k];
    const bool ends_row = run.column + run.length - 1 == kColumns;
    const bool last = k + 1 == runs.size();
    const bool moves = run.first_of_segment && !(flowing && k > 0);
    const bool flows_on = flowing && !last;
    for (int state = 0; state < kPens * 2; ++state) {
      const Step& here = best[k][static_cast<std::size_t>(state)];
      // Skipping unreached states also keeps the maximum from overflowing when costs are added to
      // it.
      if (here.cost == std::numeric_limits<std::size_t>::max()) continue;
      const int pen = state / 2;
      const bool pending = state % 2 == 1;
      const std::size_t move = moves ? CursorTo(run.row, run.column).size() : 0;
      for (int candidate = 0; candidate < 256; ++candidate) {
        const CellAttribute attribute{static_cast<uint8_t>(candidate)};
        // A blank may be drawn in any pen with its background, since its foreground does not show;
        // a visible glyph needs its exact attribute.
        if (run.blank ? attribute.background() != run.attribute.background() : candidate != run.attribute.value)
          continue;
        // A blank may keep the pen's foreground; otherwise only pens the cells use are tried.
        if (!used[static_cast<std::size_t>(candidate)] &&
            !(run.blank && pen != kUnknownPen && (pen & 0x8F) == (candidate & 0x8F)))
          continue;
        const std::size_t pen_cost = PenChange(pen, candidate, profile).size();
        const auto offer = [&](Way way, std::size_t extra, bool now_pending, bool finishes) {
          const std::size_t cost = here.cost + move + pen_cost + Draw(run, way, flows_on).size() + extra;
          if (finishes) {
            if (cost < finished_cost) {
              finished_cost = cost;
              finished_state = state;
              finished_run = k;
              finished_step = {state, candidate, way, cost};
            }
            return;
          }
          // Many paths can reach one state, and only the cheapest is kept, the earlier one on a
          // tie. That is enough because later costs depend on the state alone.
          Step& there = best[k + 1][static_cast<std::size_t>(State(candidate, now_pending))];
          if (cost < there.cost) there = {state, candidate, way, cost};
        };
        // Printing is open to every run, so each run leaves at least one reachable state for the
        // next.
        offer(Way::kPrint, 0, ends_row, false);
        // Below three cells a repeat saves nothing, and a two-cell run ending next to the last
        // column would leave a repeat count of 0, which `Draw` would send as a bare repeat of one.
        if (run.length > 2 && Repeatable(run.glyph, profile.repeats)) offer(Way::kRepeat, 0, ends_row, false);
        if (run.blank && profile.erases_in_colour) {
          // At a row's start with the wrap pending an erase would hit the row above: CR LF first.
          const std::size_t unwrap = pending && run.column == 1 && !moves ? 2 : 0;
          if (!ends_row) offer(Way::kEraseChars, unwrap, false, false);
          if (ends_row) offer(Way::kEraseLine, unwrap, false, false);
          // Only when flowing: in a redraw it would wipe cells outside the spans.
          if (flowing && blank_tail[k]) offer(Way::kEraseBelow, unwrap, false, true);
        }
      }
    }
  }
  // The cheapest end: all runs drawn, or an erase below that ended them early.
  int end_state = -1;
  for (int state = 0; state < kPens * 2; ++state) {
    if (best[runs.size()][static_cast<std::size_t>(state)].cost < finished_cost &&
        (end_state < 0 || best[runs.size()][static_cast<std::size_t>(state)].cost <
                              best[runs.size()][static_cast<std::size_t>(end_state)].cost)) {
      end_state = state;
    }
  }
  std::vector<std::pair<std::size_t, Step>> chosen;
  int state = end_state;
  std::size_t k = runs.size();
  // The erase below won, also on a tie. Its step goes in first, and the walk back goes on from the
  // state it was taken in.
  if (end_state < 0) {
    chosen.emplace_back(finished_run, finished_step);
    state = finished_state;
    k = finished_run;
  }
  // `best[k]` says how run k - 1 was drawn, so the steps come out last to first and are reversed
  // below.
  while (k > 0) {
    const Step step = best[k][static_cast<std::size_t>(state)];
    chosen.emplace_back(k - 1, step);
    state = step.previous_state;
    --k;
  }
  std::reverse(chosen.begin(), chosen.end());
  std::string out;
  int pen = kUnknownPen;
  bool pending = false;
  // The replay must make the same choices of move, pen and CR LF as the pricing above; a change to
  // one needs the same change in the other.
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const auto& [index, step] = chosen[i];
    const Run& run = runs[index];
    const bool moves = run.first_of_segment && !(flowing && index > 0);
    if (moves) out += CursorTo(run.row, run.column);
    out += PenChange(pen, step.pen, profile);
    const bool erase = step.way == Way::kEraseChars || step.way == Way::kEraseLine || step.way == Way::kEraseBelow;
    if (erase && pending && run.column == 1 && !moves) out += "\r\n";
    out += Draw(run, step.way, flowing && index + 1 < runs.size());
    pen = step.pen;
    pending = !erase && run.column + run.length - 1 == kColumns;
  }
  return out;
}

// Only colours that show are set, so the foreground of a blank does not count.
std::string PaletteBytes(const FloorGrid& cells, const TerminalProfile& profile) {
  std::bitset<16> colours;
  for (const FloorCell& cell : cells) {
    colours[static_cast<std::size_t>(cell.attribute.background())] = true;
    if (!Blank(cell)) colours[static_cast<std::size_t>(cell.attribute.foreground())] = true;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  const auto hex = [](uint8_t value) { return std::string{kHex[value >> 4], kHex[value & 15]}; };
  std::string out;
  for (int pc = 0; pc < 16; ++pc) {
    if (!colours[static_cast<std::size_t>(pc)]) continue;
    const console::PcColour& colour = console::kPcColours[static_cast<std::size_t>(pc)];
    const std::string rgb = hex(colour.red) + hex(colour.green) + hex(colour.blue);
    switch (profile.palette) {
      case console::PaletteControl::kNone:
        return {};
      case console::PaletteControl::kOsc4:
        // One sequence carries all the entries: the first opens it, later ones add
        // `;number;#rrggbb`, and the BEL after the loop closes it.
        out += (out.empty() ? "\x1b]4;" : ";") + Number(colour.ansi) + ";#" + rgb;
        break;
      case console::PaletteControl::kLinuxConsole:
        // Here each entry is its own sequence of fixed length, one hex digit for the number and
        // six for the colour, so no terminator is needed.
        out += std::string("\x1b]P") + kHex[colour.ansi] + rgb;
        break;
    }
  }
  if (profile.palette == console::PaletteControl::kOsc4 && !out.empty()) out += '\a';
  return out;
}

}  // namespace

FloorGrid FloorCellsOf(const console::Grid& grid, const TerminalProfile& profile) {
  const console::GlyphTable glyphs =
      profile.glyphs == console::GlyphSet::kUtf8 ? console::Utf8Glyphs() : console::AsciiGlyphs();
  FloorGrid cells;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    uint8_t attribute = grid[i].attribute.value;
    // Clearing the blink bit here makes cells that differ only in blink equal, so they can share a
    // run and a pen.
    if (profile.linux_console()) attribute &= 0x7F;
    cells[i] = {glyphs[grid[i].code], CellAttribute{attribute}};
  }
  return cells;
}

std::string FloorPaint(const FloorGrid& cells, const TerminalProfile& profile) {
  std::vector<FloorSpan> rows;
  for (int row = 1; row <= console::kRows; ++row) rows.push_back({row, 1, kColumns});
  // The rows follow one another through the terminal's wrap: one move, to the top left.
  return "\x1b[?25l" + PaletteBytes(cells, profile) + Encode(cells, profile, rows, true);
}

std::string FloorRedraw(const FloorGrid& cells, const TerminalProfile& profile, const std::vector<FloorSpan>& spans) {
  return Encode(cells, profile, spans, false);
}

}  // namespace bench
