// How long the menu takes from its start to its first full paint, questions to the terminal included,
// against dialog's message box, started in turn in pseudo-terminals read through libvterm (which answers
// at once, as a local terminal does); and the same menu on a terminal that answers nothing.
// Usage: startup_race QUASTART [RUNS]
// Prints, per program, the median and the slowest time to the finished first paint in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/pty_harness.h"
#include "tests/e2e/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kGiveUp{10};

struct Contender {
  const char* name;
  std::vector<std::string> argv;
  tests::TerminalTraits terminal;
  // The first paint is finished: the menu's is drawn row after row, its bottom-right cell last;
  // dialog's button row last.
  std::function<bool(const tests::PtySession&)> painted;
  std::vector<double> milliseconds;
};

bool MenuPainted(const tests::PtySession& session) {
  constexpr int kCyan = 3;
  constexpr int kBlack = 0;
  const tests::CellView last = session.Cell(25, 80);
  return session.Cell(11, 29).bg == kCyan && session.Cell(11, 48).bg == kCyan && !last.bg_default && last.bg == kBlack;
}

bool DialogButtonShown(const tests::PtySession& session) {
  for (int row = 1; row <= 25; ++row) {
    if (session.RowUtf8(row).find("OK") != std::string::npos) return true;
  }
  return false;
}

double Run(const Contender& contender, const std::string& directory) {
  tests::PtyOptions options;
  options.argv = contender.argv;
  options.env = tests::TerminalEnvironment("xterm-256color");
  options.cwd = directory;
  options.terminal = contender.terminal;
  const auto start = Clock::now();
  tests::PtySession session(options);
  if (!session.WaitFor([&] { return contender.painted(session); }, kGiveUp)) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: startup_race QUASTART [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
  tests::TempDir directory("startup_race");
  tests::WriteFile(directory.path() + "/quamenu.dat", "true\r\ngeheim\r\ntrue\r\n");
  std::vector<Contender> contenders = {
      {"quastart", {argv[1]}, {}, MenuPainted, {}},
      {"dialog", {"/usr/bin/dialog", "--msgbox", "Hallo", "10", "30"}, {}, DialogButtonShown, {}},
      {"quastart, nothing answered", {argv[1]}, {.answers = false}, MenuPainted, {}},
  };
  // In turn, so that a load on the machine falls on all alike.
  for (int run = 0; run < runs; ++run) {
    for (Contender& contender : contenders) contender.milliseconds.push_back(Run(contender, directory.path()));
  }
  std::printf("program\tmedian ms\tslowest ms\n");
  for (Contender& contender : contenders) {
    std::sort(contender.milliseconds.begin(), contender.milliseconds.end());
    const bool failed = contender.milliseconds.front() < 0;
    std::printf("%s\t%.1f\t%.1f%s\n", contender.name, contender.milliseconds[contender.milliseconds.size() / 2],
                contender.milliseconds.back(), failed ? "\t(some runs never painted)" : "");
  }
  return 0;
}
