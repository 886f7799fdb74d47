// How long the menu keeps a user waiting because of its terminal: the whole menu back after the
// terminal read nothing for ten seconds, and a key answered once a storm of keys ends. The goal is a
// second for both. Run by hand: BUILD/bench/stall_bench (about a minute).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "tests/e2e/menu_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/temp_dir.h"

namespace {

using namespace tests;                // NOLINT: the harness
using namespace tests::menu_session;  // NOLINT: the menu as a user sees it
using Clock = std::chrono::steady_clock;

constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kUp = "\x1b[A";

struct Menu {
  TempDir dir{"qua_stall_bench"};
  std::optional<PtySession> session;

  Menu() {
    dir.Write("quamenu.dat", "true\r\ngeheim\r\ntrue\r\n");
    session.emplace(MenuOptions(dir));
    if (!AwaitMenu(*session)) throw std::runtime_error("the menu did not come up");
  }
};

// Written to the terminal without reading what the menu writes; whatever does not fit by then is dropped.
void TypeUnread(const PtySession& session, std::string_view bytes, Clock::time_point until) {
  while (!bytes.empty() && Clock::now() < until) {
    const ssize_t n = write(session.master_fd(), bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Ten seconds unread while arrows are typed; then the time until the whole menu is on the screen.
void BM_WholeMenuAfterTenSecondsUnread(benchmark::State& state) {
  for (auto _ : state) {
    Menu menu;
    PtySession& session = *menu.session;
    const auto until = Clock::now() + std::chrono::seconds(10);
    int downs = 0;
    while (Clock::now() < until) {
      TypeUnread(session, kDown, until);
      ++downs;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto reading = Clock::now();
    // Downs cut off by the deadline may not have been typed whole: either selection will do.
    const bool back = session.WaitFor(
        [&] { return MenuShown(session, downs % 3 + 1) || MenuShown(session, (downs + 2) % 3 + 1); }, kTimeout);
    state.SetIterationTime(Seconds(Clock::now() - reading));
    if (!back) state.SkipWithError("the menu was not brought up to date");
    state.counters["downs"] = downs;
  }
}
BENCHMARK(BM_WholeMenuAfterTenSecondsUnread)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A storm of random bytes, Ctrl+S and arrows among them, in bursts of up to 4096 bytes, for five
// seconds; then the time until a Down moves the bar.
void BM_KeyAnsweredAfterAStorm(benchmark::State& state) {
  std::mt19937_64 random(20261231);
  for (auto _ : state) {
    Menu menu;
    PtySession& session = *menu.session;
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < until) {
      std::string burst;
      const size_t size = 1 + random() % 4096;
      while (burst.size() < size) {
        switch (random() % 4) {
          case 0:
            burst += kDown;
            break;
          case 1:
            burst += kUp;
            break;
          case 2:
            burst += '\x13';
            break;
          default:
            burst += static_cast<char>(random() % 256);
        }
      }
      // Enter and the password prompt's keys would end the storm in a game or at the prompt.
      std::erase(burst, '\r');
      session.Type(burst);
      session.Pump(std::chrono::milliseconds(1));
    }
    PumpUntilQuiet(session, std::chrono::milliseconds(700));
    // Back to the first entry, wherever the storm left the bar.
    for (int i = 0; i < 3 && !MenuShown(session, 1); ++i) {
      session.Type(kUp);
      PumpUntilQuiet(session, std::chrono::milliseconds(200));
    }
    const auto typed = Clock::now();
    session.Type(kDown);
    const bool answered = session.WaitFor([&] { return MenuShown(session, 2); }, kTimeout);
    state.SetIterationTime(Seconds(Clock::now() - typed));
    if (!answered) state.SkipWithError("Down was not answered");
  }
}
BENCHMARK(BM_KeyAnsweredAfterAStorm)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
