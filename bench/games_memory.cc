// The menu's resident memory over many games: quastart in a pseudo-terminal read through libvterm, its
// game a command that returns at once, chosen again and again; the memory read from /proc after each
// repaint. With --maps, the mappings whose resident size changed from the start to after the first game.
// Usage: games_memory QUASTART [GAMES] [--maps]
// Prints the resident KiB at the first paint, after the first game, then every 100 games, and the
// lowest and highest after the first game.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "bench/resident_memory.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/temp_dir.h"

namespace {

constexpr std::chrono::seconds kGiveUp{10};

// Resident KiB per mapping, keyed by its address range and name.
std::map<std::string, long long> Mappings(pid_t pid) {
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::map<std::string, long long> mappings;
  std::string line;
  std::string current;
  while (std::getline(smaps, line)) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find(' ') < line.find(':')) {
      current = line;
    } else if (line.rfind("Rss:", 0) == 0) {
      mappings[current] = std::atoll(line.c_str() + 4);
    }
  }
  return mappings;
}

bool MenuShown(const tests::PtySession& session) {
  constexpr int kCyan = 3;
  return session.Cell(11, 29).bg == kCyan && session.Cell(11, 48).bg == kCyan;
}

// Enter on the first entry; back once a whole repaint has come and the menu reads keys again.
bool PlayGame(tests::PtySession& session) {
  const std::size_t before = session.Output().size();
  if (!session.Type("\r")) return false;
  constexpr std::size_t kRepaint = 1000;
  if (!session.WaitFor([&] { return session.Output().size() > before + kRepaint && MenuShown(session); }, kGiveUp))
    return false;
  session.Pump(std::chrono::milliseconds(2));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: games_memory QUASTART [GAMES] [--maps]\n");
    return 2;
  }
  const int games = argc > 2 && std::strcmp(argv[2], "--maps") != 0 ? std::atoi(argv[2]) : 1000;
  const bool maps = std::strcmp(argv[argc - 1], "--maps") == 0;
  tests::TempDir directory("games_memory");
  tests::WriteFile(directory.path() + "/quamenu.dat", "true\r\ngeheim\r\ntrue\r\n");
  tests::PtyOptions options;
  options.argv = {argv[1]};
  options.env = tests::TerminalEnvironment("xterm-256color");
  options.cwd = directory.path();
  tests::PtySession session(options);
  if (!session.WaitFor([&] { return MenuShown(session); }, kGiveUp)) {
    std::fprintf(stderr, "games_memory: the menu never showed\n");
    return 1;
  }
  session.Pump(std::chrono::milliseconds(100));
  const long long at_start = bench::ResidentKb(session.pid());
  const std::map<std::string, long long> start_maps = Mappings(session.pid());
  std::printf("first paint\t%lld KiB\n", at_start);
  long long lowest = 0;
  long long highest = 0;
  for (int game = 1; game <= games; ++game) {
    if (!PlayGame(session)) {
      std::fprintf(stderr, "games_memory: game %d did not come back: %s\n", game, session.last_error().c_str());
      return 1;
    }
    const long long resident = bench::ResidentKb(session.pid());
    lowest = game == 1 ? resident : std::min(lowest, resident);
    highest = game == 1 ? resident : std::max(highest, resident);
    if (game == 1 || game % 100 == 0) std::printf("after game %d\t%lld KiB\n", game, resident);
    if (game == 1 && maps) {
      for (const auto& [mapping, kb] : Mappings(session.pid())) {
        const auto before = start_maps.find(mapping);
        const long long was = before == start_maps.end() ? 0 : before->second;
        if (kb != was) std::printf("  %+lld KiB\t%s\n", kb - was, mapping.c_str());
      }
    }
  }
  std::printf("after the first game: lowest %lld KiB, highest %lld KiB (%s)\n", lowest, highest,
              highest == lowest ? "flat" : "not flat");
  return 0;
}
