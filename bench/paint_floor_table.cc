// The menu's first paint on each terminal family against its floor: bytes as the program sends them
// (with the terminal's answers, and by TERM alone) and the floor's, both drawn into libvterm and compared
// cell by cell. With --program QUASTART also the bytes the real menu sends in a pseudo-terminal that
// answers nothing (its questions included), up to its finished first paint. With --write DIR TERMINAL it
// leaves the floor's paint and its answers to the cursor keys in DIR, for menu_floor.
// Usage: paint_floor [--program QUASTART] | paint_floor --write DIR TERMINAL
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_terminals.h"
#include "bench/paint_floor.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/temp_dir.h"

namespace {

constexpr int kFirstEntryRow = 11;
constexpr int kEntryCount = 3;
constexpr int kEntryFirstColumn = 29;
constexpr int kEntryLastColumn = 48;

std::unique_ptr<tests::VtermScreen> Shown(const std::string& bytes) {
  auto screen = std::make_unique<tests::VtermScreen>(25, 80, [](std::string_view) {});
  screen->Feed(bytes);
  return screen;
}

// Cells that look different; a blank shows only its background.
int Mismatches(const tests::VtermScreen& a, const tests::VtermScreen& b) {
  int mismatches = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const tests::CellView x = a.Cell(row, column);
      const tests::CellView y = b.Cell(row, column);
      const bool blank = x.glyph == U' ' && y.glyph == U' ';
      const bool same = x.glyph == y.glyph && x.bg == y.bg && (blank || (x.fg == y.fg && x.blink == y.blink));
      mismatches += same ? 0 : 1;
    }
  }
  return mismatches;
}

// The painted menu with entry `selection` highlighted instead of entry 1.
console::Grid WithSelection(console::Grid cells, int selection) {
  const console::CellAttribute highlighted = cells[console::CellIndex(kFirstEntryRow, kEntryFirstColumn)].attribute;
  const console::CellAttribute normal = cells[console::CellIndex(kFirstEntryRow + 1, kEntryFirstColumn)].attribute;
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    for (int column = kEntryFirstColumn; column <= kEntryLastColumn; ++column)
      cells[console::CellIndex(kFirstEntryRow + entry - 1, column)].attribute =
          entry == selection ? highlighted : normal;
  }
  return cells;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  return static_cast<bool>(file);
}

// The floor's paint, then for each selection the redraw that Down and Up answer with:
// DIR/paint, DIR/down-N, DIR/up-N (N the selection the key leaves).
bool WriteFloor(const std::string& directory, const bench::BenchTerminal& terminal) {
  const console::TerminalProfile profile = bench::AnsweredProfile(terminal);
  const console::Grid painted = bench::PaintOnto(profile).cells;
  if (!WriteFile(directory + "/paint", bench::FloorPaint(bench::FloorCellsOf(painted, profile), profile))) return false;
  for (int from = 1; from <= kEntryCount; ++from) {
    for (const auto& [name, step] : {std::pair{"down", 1}, std::pair{"up", -1}}) {
      const int to = (from - 1 + step + kEntryCount) % kEntryCount + 1;
      const std::vector<bench::FloorSpan> spans = {{kFirstEntryRow + from - 1, kEntryFirstColumn, kEntryLastColumn},
                                                   {kFirstEntryRow + to - 1, kEntryFirstColumn, kEntryLastColumn}};
      const std::string redraw =
          bench::FloorRedraw(bench::FloorCellsOf(WithSelection(painted, to), profile), profile, spans);
      if (!WriteFile(directory + "/" + name + "-" + std::to_string(from), redraw)) return false;
    }
  }
  return true;
}

// What the real menu sends a terminal of this environment that answers nothing, until its first paint is
// finished (drawn row after row: the bottom-right cell last) and the output has stayed quiet a while.
std::size_t ProgramBytes(const std::string& program, const console::TerminalEnvironment& environment) {
  tests::TempDir dir("paint_floor");
  dir.Write("quamenu.dat", "true\r\ngeheim\r\ntrue\r\n");
  tests::PtyOptions options;
  options.argv = {program};
  options.env = tests::TerminalEnvironment(environment.term);
  if (!environment.colorterm.empty()) options.env.push_back("COLORTERM=" + std::string(environment.colorterm));
  if (environment.inside_tmux) options.env.push_back("TMUX=/tmp/tmux-0/default,1,0");
  options.cwd = dir.path();
  options.terminal = {.answers = false};
  tests::PtySession session(options);
  const bool painted = session.WaitFor(
      [&] {
        const tests::CellView last = session.Cell(25, 80);
        return !last.bg_default && last.bg == 0 && session.Cell(1, 1).glyph != U' ';
      },
      std::chrono::seconds(10));
  if (!painted) return 0;
  session.Pump(std::chrono::milliseconds(200));
  return session.Output().size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--write") == 0) {
    for (const bench::BenchTerminal& terminal : bench::kTerminals) {
      if (terminal.name == std::string(argv[3])) return WriteFloor(argv[2], terminal) ? 0 : 1;
    }
    std::fprintf(stderr, "paint_floor: no terminal %s\n", argv[3]);
    return 2;
  }
  const bool with_program = argc == 3 && std::strcmp(argv[1], "--program") == 0;
  if (argc != 1 && !with_program) {
    std::fprintf(stderr, "usage: paint_floor [--program QUASTART] | paint_floor --write DIR TERMINAL\n");
    return 2;
  }
  std::printf(
      "terminal\tanswered bytes\tof which set-up\twrites\tby TERM alone\tfloor\tanswered/floor\t"
      "by TERM/floor\tpaint alone/floor\tmismatches%s\n",
      with_program ? "\tprogram, nothing answered\tprogram/floor" : "");
  int failures = 0;
  for (const bench::BenchTerminal& terminal : bench::kTerminals) {
    const console::TerminalProfile answered = bench::AnsweredProfile(terminal);
    const bench::MenuPaint ours = bench::PaintOnto(answered);
    const bench::MenuPaint by_name = bench::PaintOnto(console::ProfileFor(terminal.environment));
    const std::string floor = bench::FloorPaint(bench::FloorCellsOf(ours.cells, answered), answered);
    const int mismatches = Mismatches(*Shown(ours.bytes), *Shown(floor));
    failures += mismatches > 0 ? 1 : 0;
    std::printf("%s\t%zu\t%zu\t%zu\t%zu\t%zu\t%.2f\t%.2f\t%.2f\t%d", terminal.name, ours.bytes.size(), ours.set_up,
                ours.writes, by_name.bytes.size(), floor.size(),
                static_cast<double>(ours.bytes.size()) / static_cast<double>(floor.size()),
                static_cast<double>(by_name.bytes.size()) / static_cast<double>(floor.size()),
                static_cast<double>(ours.bytes.size() - ours.set_up) / static_cast<double>(floor.size()), mismatches);
    if (with_program) {
      // A pseudo-terminal is no virtual console: there TERM=linux gets no palette.
      const std::size_t sent = ProgramBytes(argv[2], terminal.environment);
      std::printf("\t%zu\t%.2f", sent, static_cast<double>(sent) / static_cast<double>(floor.size()));
    }
    std::printf("\n");
  }
  return failures == 0 ? 0 : 1;
}
