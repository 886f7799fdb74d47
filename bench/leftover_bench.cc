// How long the menu takes to end what a game left behind: the time from the game's end to the menu
// painted again, with 0, 100, 1,000 and 10,000 sleeping leftovers, a chain that changes its pid all the
// time and a fork bomb held at 600 processes. The goal is at most a second for 10,000 on an idle
// machine, and the chain and the bomb ended in every run. The menu runs as a user of its own in a pids
// cgroup (root only). Run by hand: BUILD/bench/leftover_bench (about half a minute).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/e2e/confinement.h"
#include "tests/e2e/menu_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/temp_dir.h"

namespace {

using namespace tests;                // NOLINT: the harness
using namespace tests::menu_session;  // NOLINT: the menu as a user sees it
using Clock = std::chrono::steady_clock;

// What every game prints, so that the repaint after it can be told from the paint before.
constexpr std::string_view kMarker = "SPIEL";

struct ConfinedMenu {
  TempDir dir{"qua_leftover_bench"};
  std::optional<Confinement> confinement;
  std::optional<PtySession> session;

  // `leaves` is the line of the game that leaves the processes behind; with `until_held` the game goes
  // on once they have filled the cgroup, read with shell built-ins alone since no fork succeeds then.
  ConfinedMenu(long pids_max, const std::string& leaves, bool until_held) {
    confinement.emplace(pids_max);
    confinement->Give(dir.path());
    const std::string wait =
        until_held ? "while read -r key held < " + confinement->EventsFile() + " && [ \"$held\" = 0 ]; do :; done\n"
                   : "";
    const std::string stamp = std::string(LEFTOVER_MAKER_PATH) + " stamp " + (dir / "ended");
    dir.Write("game.sh", "#!/bin/sh\nprintf SPIEL\n" + leaves + "\n" + wait + "exec " + stamp + "\n");
    confinement->Give(dir / "game.sh");
    std::filesystem::permissions(dir / "game.sh", std::filesystem::perms::owner_all);
    dir.Write("quamenu.dat", "./game.sh\r\ngeheim\r\ntrue\r\n");
    PtyOptions options = MenuOptions(dir);
    options.argv = confinement->Command(QUASTART_PATH);
    session.emplace(options);
    confinement->Give(session->slave_name());
    if (!AwaitMenu(*session)) throw std::runtime_error("the menu did not come up");
  }
};

// The game's end, by its own clock reading, to the repaint seen on the terminal.
void RunGames(benchmark::State& state, long pids_max, const std::string& leaves, bool until_held = false) {
  if (const std::string why = Confinement::Unavailable(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  ConfinedMenu menu(pids_max, leaves, until_held);
  PtySession& session = *menu.session;
  size_t runs = 0;
  for (auto _ : state) {
    std::filesystem::remove(menu.dir / "ended");
    session.Type("\r");
    ++runs;
    const bool back = session.WaitFor(
        [&] {
          return Occurrences(session.Output(), kMarker) >= runs && !ScreenShows(session, kMarker) && MenuShown(session);
        },
        std::chrono::seconds(30));
    const auto seen = Clock::now();
    const std::string ended = menu.dir.Read("ended");
    if (!back || ended.empty()) {
      state.SkipWithError("the menu did not come back after the game");
      break;
    }
    const Clock::time_point end{std::chrono::nanoseconds(std::stoll(ended))};
    state.SetIterationTime(std::chrono::duration<double>(seen - end).count());
    if (menu.confinement->Processes() != std::vector<pid_t>{session.pid()}) {
      state.SkipWithError("something the game left outlived it");
      break;
    }
  }
  state.counters["runs"] = static_cast<double>(runs);
}

void BM_Sleepers(benchmark::State& state) {
  const long count = state.range(0);
  RunGames(state, count + 100, std::string(LEFTOVER_MAKER_PATH) + " sleepers " + std::to_string(count));
}
BENCHMARK(BM_Sleepers)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Never listening during the benchmark: the tests check what a leftover would hear.
void BM_Chain(benchmark::State& state) {
  RunGames(state, 200, std::string(LEFTOVER_MAKER_PATH) + " chain 600000 /dev/null");
}
BENCHMARK(BM_Chain)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The game ends once the bomb has filled its cgroup.
void BM_ForkBomb(benchmark::State& state) {
  RunGames(state, 600, std::string(LEFTOVER_MAKER_PATH) + " bomb 600000 /dev/null", true);
}
BENCHMARK(BM_ForkBomb)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
