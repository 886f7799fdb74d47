// The menu side by side with dialog's and whiptail's menus and with its floor (menu_floor), each started
// in turn in a pseudo-terminal read through libvterm: the time to the finished first paint, the time from
// a cursor key to the finished redraw, the resident memory once painted, and for the menu and its floor
// the time from the end of a game that clears the screen to the finished repaint (the floor: from Enter
// to its paint written again). Rounds alternate the order.
// Usage: menu_race QUASTART MENU_FLOOR FLOOR_DIR [ROUNDS [KEYS]]
// Prints one line per contender: medians over the rounds of each run's first paint, its median key and
// its memory, then the ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/resident_memory.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kGiveUp{10};

struct Contender {
  std::string name;
  std::vector<std::string> argv;
  tests::TerminalTraits terminal;
  bool plays = false;        // Enter runs a game, and the menu is painted again
  bool game_clears = false;  // the game clears the screen before it ends
};

struct RunResult {
  double paint_ms = -1;
  double key_ms = -1;
  long long resident_kb = -1;
  double repaint_ms = -1;
};

// How an entry's label looks: the highlight is told by its colours alone, for every contender.
struct Look {
  int fg, bg;
  bool reverse;
  friend bool operator==(const Look&, const Look&) = default;
};

std::optional<std::pair<int, int>> Find(const tests::PtySession& session, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    const std::size_t at = session.RowUtf8(row).find(text);
    // Every cell before the labels is one byte in UTF-8 only for ASCII; count code points instead.
    if (at == std::string::npos) continue;
    const std::u32string cells = session.RowText(row);
    for (int column = 1; column + static_cast<int>(text.size()) - 1 <= static_cast<int>(cells.size()); ++column) {
      bool same = true;
      for (std::size_t i = 0; i < text.size() && same; ++i)
        same = cells[static_cast<std::size_t>(column - 1) + i] == static_cast<char32_t>(text[i]);
      if (same) return std::pair{row, column};
    }
  }
  return std::nullopt;
}

Look LookAt(const tests::PtySession& session, std::pair<int, int> at) {
  const tests::CellView cell = session.Cell(at.first, at.second);
  return {cell.fg_default ? -1 : static_cast<int>(cell.fg_rgb), cell.bg_default ? -1 : static_cast<int>(cell.bg_rgb),
          cell.reverse};
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

RunResult Run(const Contender& contender, const std::string& directory, int keys) {
  tests::PtyOptions options;
  options.argv = contender.argv;
  options.env = tests::TerminalEnvironment("xterm-256color");
  options.cwd = directory;
  options.terminal = contender.terminal;
  RunResult result;
  const auto start = Clock::now();
  tests::PtySession session(options);
  std::optional<std::pair<int, int>> first;
  std::optional<std::pair<int, int>> second;
  const auto painted = [&] {
    first = Find(session, "QUARTON");
    second = Find(session, "PASSWORD");
    return first && second && Find(session, "System beenden") && LookAt(session, *first) != LookAt(session, *second);
  };
  if (!session.WaitFor(painted, kGiveUp)) return result;
  result.paint_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  // Whatever is still on its way (a program's last touches) before the keys.
  session.Pump(std::chrono::milliseconds(100));
  const Look highlighted = LookAt(session, *first);
  const Look normal = LookAt(session, *second);
  // Keys as the terminal sends them in the cursor-key mode the program chose.
  const bool application = session.Output().rfind("\x1b[?1h") != std::string::npos;
  std::vector<double> times;
  for (int key = 0; key < keys; ++key) {
    const bool down = key % 2 == 0;
    const std::string sequence = std::string(application ? "\x1bO" : "\x1b[") + (down ? "B" : "A");
    const auto& [on, off] = down ? std::pair{second, first} : std::pair{first, second};
    const auto sent = Clock::now();
    session.Type(sequence);
    const bool redrawn = session.WaitFor(
        [&] { return LookAt(session, *on) == highlighted && LookAt(session, *off) == normal; }, kGiveUp);
    if (!redrawn) return result;
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    session.Pump(std::chrono::milliseconds(5));
  }
  result.key_ms = Median(times);
  result.resident_kb = bench::ResidentKb(session.pid());
  if (!contender.plays) return result;
  // An even number of keys left the highlight on the first entry, where Enter starts the game. Timed
  // from the game's end, when its cleared screen shows, so that the game's own run does not count; the
  // floor has no game and is timed from Enter.
  const std::size_t before = session.Output().size();
  constexpr std::size_t kRepaint = 500;
  auto game_over = Clock::now();
  bool cleared = !contender.game_clears;
  session.Type("\r");
  const bool repainted = session.WaitFor(
      [&] {
        if (!cleared && LookAt(session, *first) != highlighted && LookAt(session, *second) != normal) {
          cleared = true;
          game_over = Clock::now();
        }
        return cleared && session.Output().size() > before + kRepaint && LookAt(session, *first) == highlighted &&
               LookAt(session, *second) == normal;
      },
      kGiveUp);
  if (repainted) result.repaint_ms = std::chrono::duration<double, std::milli>(Clock::now() - game_over).count();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: menu_race QUASTART MENU_FLOOR FLOOR_DIR [ROUNDS [KEYS]]\n");
    return 2;
  }
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
  const int keys = (argc > 5 ? std::atoi(argv[5]) : 20) / 2 * 2;
  tests::TempDir directory("menu_race");
  // The game clears the screen, so that only the repaint shows the menu again.
  tests::WriteFile(directory.path() + "/quamenu.dat", "clear\r\ngeheim\r\ntrue\r\n");
  const std::vector<std::string> entries = {"1", "QUARTON", "2", "PASSWORD", "3", "System beenden"};
  const auto with_entries = [&](std::vector<std::string> command) {
    command.insert(command.end(), entries.begin(), entries.end());
    return command;
  };
  const std::vector<Contender> contenders = {
      {"quastart", {argv[1]}, {}, true, true},
      {"quastart, nothing answered", {argv[1]}, {.answers = false}, true, true},
      {"floor", {argv[2], argv[3]}, {}, true, false},
      {"dialog", with_entries({"/usr/bin/dialog", "--menu", "Auswahl", "12", "40", "3"}), {}},
      {"whiptail", with_entries({"/usr/bin/whiptail", "--menu", "Auswahl", "12", "40", "3"}), {}},
  };
  std::map<std::string, std::vector<RunResult>> results;
  // Each round in another order, so that a load on the machine falls on all alike.
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < contenders.size(); ++i) {
      const Contender& contender = contenders[(i + static_cast<std::size_t>(round)) % contenders.size()];
      results[contender.name].push_back(Run(contender, directory.path(), keys));
    }
  }
  std::map<std::string, RunResult> medians;
  for (const Contender& contender : contenders) {
    std::vector<double> paints, key_times, memory, repaints;
    for (const RunResult& run : results[contender.name]) {
      if (run.key_ms < 0) continue;
      paints.push_back(run.paint_ms);
      key_times.push_back(run.key_ms);
      memory.push_back(static_cast<double>(run.resident_kb));
      if (run.repaint_ms >= 0) repaints.push_back(run.repaint_ms);
    }
    medians[contender.name] = {Median(paints), Median(key_times), static_cast<long long>(Median(memory)),
                               Median(repaints)};
  }
  const RunResult& floor = medians["floor"];
  const RunResult& dialog = medians["dialog"];
  const RunResult& whiptail = medians["whiptail"];
  std::printf(
      "contender\tfirst paint ms\tDown->redraw ms\tresident KiB\tafter a game ms\tpaint/floor\tkey/floor\t"
      "key/dialog\tkey/whiptail\tmemory/dialog\tmemory/whiptail\tafter a game/floor\truns that finished\n");
  for (const Contender& contender : contenders) {
    const RunResult& m = medians[contender.name];
    std::size_t finished = 0;
    for (const RunResult& run : results[contender.name]) finished += run.key_ms < 0 ? 0 : 1;
    const std::string repaint = m.repaint_ms < 0 ? "-" : std::to_string(m.repaint_ms).substr(0, 6);
    const std::string repaint_ratio =
        m.repaint_ms < 0 ? "-" : std::to_string(m.repaint_ms / floor.repaint_ms).substr(0, 6);
    std::printf("%s\t%.2f\t%.3f\t%lld\t%s\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%s\t%zu/%d\n", contender.name.c_str(),
                m.paint_ms, m.key_ms, m.resident_kb, repaint.c_str(), m.paint_ms / floor.paint_ms,
                m.key_ms / floor.key_ms, m.key_ms / dialog.key_ms, m.key_ms / whiptail.key_ms,
                static_cast<double>(m.resident_kb) / static_cast<double>(dialog.resident_kb),
                static_cast<double>(m.resident_kb) / static_cast<double>(whiptail.resident_kb), repaint_ratio.c_str(),
                finished, rounds);
  }
  return 0;
}
