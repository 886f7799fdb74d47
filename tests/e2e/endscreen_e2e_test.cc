// quafinal in a pseudo-terminal: its first cells on a frozen clock, the settled cycle and the wait after
// it (no processor time, a resize drawn, the terminal given back on termination signals), the blank
// bottom rows and the break keys.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/screen_cell.h"
#include "console/text_screen.h"
#include "endscreen/clock_reading.h"
#include "endscreen/end_screen.h"
#include "endscreen/pass_loop.h"
#include "endscreen/random_generator.h"
#include "tests/e2e/endscreen_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/temp_dir.h"

namespace tests {
namespace {

using namespace endscreen_session;  // NOLINT: the shared cells, model and clock
using std::chrono_literals::operator""s;

// Upper bounds only; every wait returns as soon as its condition holds.
constexpr auto kTimeout = 10s;
constexpr std::string_view kTerm = "xterm-256color";
// Rows 1-23 take the characters.
constexpr int kPassRows = 23;
// How long the processor time of the waiting program is measured.
constexpr auto kMeasured = 2s;

// User and system time of a running process so far, from /proc; nullopt once it is gone.
std::optional<std::chrono::milliseconds> ProcessorTime(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The fields after the command name, which is in parentheses and may hold blanks: state is the
  // first of them, user and system time in clock ticks the 12th and 13th.
  std::istringstream fields(line.substr(line.rfind(')') + 1));
  std::string field;
  for (int i = 0; i < 11; ++i) fields >> field;
  long long user = 0;
  long long system = 0;
  if (!(fields >> user >> system)) return std::nullopt;
  return std::chrono::milliseconds((user + system) * 1000 / sysconf(_SC_CLK_TCK));
}

// What a terminal shows after the first `length` bytes of the program's output.
ShownScreen ScreenAfter(std::string_view output, std::size_t length) {
  VtermScreen screen(console::kRows, console::kColumns, nullptr);
  screen.Feed(output.substr(0, length));
  return FromVterm(screen);
}

// The shortest prefix of the output after which `cells` cells show a character; nullopt if the
// whole output shows fewer. Cells only ever gain a character, so the count rises with the prefix.
std::optional<std::size_t> PrefixShowing(std::string_view output, int cells) {
  if (WrittenCells(ScreenAfter(output, output.size())) < cells) return std::nullopt;
  std::size_t low = 0;
  std::size_t high = output.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (WrittenCells(ScreenAfter(output, middle)) >= cells) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

class EndScreenE2e : public testing::Test {
 protected:
  void TearDown() override {
    std::error_code error;
    // The program writes no files.
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path(), error)) << dir_.path();
  }

  PtyOptions Options(const std::vector<std::string>& env_overrides = {}) const {
    PtyOptions options;
    options.argv = {QUAFINAL_PATH};
    options.env = EnvironmentWith(TerminalEnvironment(kTerm), env_overrides);
    options.cwd = dir_.path();
    return options;
  }

  // The program on a clock stopped at 12:00:00.00; nullopt (and a failure) without libfaketime.
  std::optional<PtyOptions> FrozenOptions() const {
    const std::optional<std::vector<std::string>> frozen = FrozenClock();
    if (!frozen) return std::nullopt;
    return Options(*frozen);
  }

  // The frozen clock's cycle drawn: the program has gone over to waiting.
  static bool Settled(PtySession& session) {
    const ShownScreen settled = FrozenModel::AfterCycle();
    return session.WaitFor([&] { return FromVterm(session.screen()) == settled; }, kTimeout);
  }

  // Started: the screen taken over and the first characters out.
  static bool Running(PtySession& session) {
    return session.WaitFor(
        [&] { return !session.GetCursor().visible && WrittenCells(FromVterm(session.screen())) > 0; }, kTimeout);
  }

  TempDir dir_{"endscreen_e2e"};
};

// The cycle's passes go out together, so the screen fills in the order the cells are drawn, not the
// passes'; but whatever part of it a terminal has shown, each cell shown is the cycle's own.
TEST_F(EndScreenE2e, FrozenClockFirstCellsAreTheWorkedExample) {
  const std::optional<PtyOptions> options = FrozenOptions();
  ASSERT_TRUE(options);
  PtySession session(*options);
  ASSERT_TRUE(Settled(session)) << Differences(FrozenModel::AfterCycle(), FromVterm(session.screen()));
  const std::string output = session.Output();
  const ShownScreen cycle = FrozenModel::AfterCycle();

  // Passes 1 and 2 of the worked example; the clock reads 43200.0 for both.
  struct Case {
    int row;
    int column;
    char32_t glyph;
    int colour;
  };
  const Case worked_example[] = {
      {10, 8, U'\u00F4', 9},  // code 147
      {23, 26, U'i', 8},      // code 105
  };
  for (const Case& c : worked_example) {
    EXPECT_EQ(cycle[console::CellIndex(c.row, c.column)], (Shown{c.glyph, c.colour, 0, false}));
  }

  for (const int cells : {1, 2, 8, 32, endscreen::kPassesPerReseed}) {
    SCOPED_TRACE(testing::Message() << cells << " cells shown");
    const std::optional<std::size_t> length = PrefixShowing(output, cells);
    ASSERT_TRUE(length);
    const ShownScreen shown = ScreenAfter(output, *length);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (shown[i].glyph == U' ') continue;
      EXPECT_EQ(shown[i], cycle[i]) << (i / console::kColumns + 1) << "," << (i % console::kColumns + 1);
    }
  }
}

// The screen after the cycle of 64 passes, where the program goes over to waiting.
TEST_F(EndScreenE2e, FrozenClockSettlesOnTheCycleOf64Passes) {
  const std::optional<PtyOptions> options = FrozenOptions();
  ASSERT_TRUE(options);
  PtySession session(*options);
  ASSERT_TRUE(Settled(session)) << Differences(FrozenModel::AfterCycle(), FromVterm(session.screen()));
  EXPECT_FALSE(session.GetCursor().visible);
  EXPECT_FALSE(session.ExitStatus());
}

// Waiting for a clock that does not move: next to no processor time and no output, for two seconds.
TEST_F(EndScreenE2e, FrozenClockTakesNearlyNoProcessorTime) {
  const std::optional<PtyOptions> options = FrozenOptions();
  ASSERT_TRUE(options);
  PtySession session(*options);
  ASSERT_TRUE(Settled(session));

  const std::size_t output_before = session.Output().size();
  const std::optional<std::chrono::milliseconds> used_before = ProcessorTime(session.pid());
  ASSERT_TRUE(used_before);
  const auto start = std::chrono::steady_clock::now();
  session.Pump(kMeasured);
  const auto wall = std::chrono::steady_clock::now() - start;
  const std::optional<std::chrono::milliseconds> used_after = ProcessorTime(session.pid());
  ASSERT_TRUE(used_after);

  ASSERT_FALSE(session.ExitStatus());
  // A loop that went on passing would take the whole of it; the bound is generous for slow builds.
  EXPECT_LT(*used_after - *used_before, wall / 10);
  EXPECT_EQ(session.Output().size(), output_before);
}

// A resize while the program waits: the settled screen is drawn again, centred on the larger terminal.
TEST_F(EndScreenE2e, ResizeDuringTheWaitIsDrawn) {
  const std::optional<PtyOptions> options = FrozenOptions();
  ASSERT_TRUE(options);
  PtySession session(*options);
  ASSERT_TRUE(Settled(session));

  constexpr int kRows = 30;
  constexpr int kColumns = 100;
  session.Resize(kRows, kColumns);
  const ShownScreen expected = FrozenModel::AfterCycle();
  const auto centred = [&] {
    ShownScreen shown;
    for (int row = 1; row <= console::kRows; ++row) {
      for (int column = 1; column <= console::kColumns; ++column) {
        shown[console::CellIndex(row, column)] =
            CellShown(session.Cell(row + (kRows - console::kRows) / 2, column + (kColumns - console::kColumns) / 2));
      }
    }
    return shown;
  };
  EXPECT_TRUE(session.WaitFor([&] { return centred() == expected; }, kTimeout)) << Differences(expected, centred());
  EXPECT_FALSE(session.GetCursor().visible);
  EXPECT_FALSE(session.ExitStatus());
}

TEST_F(EndScreenE2e, BottomRowsStayBlankWithTheCursorHidden) {
  PtySession session(Options());
  // Many clock readings, each with its own cycle of passes (about a second by day), and row 23
  // written, whose line end lands on row 24.
  constexpr int kManyCells = 300;
  const auto many_passes = [&] {
    const ShownScreen shown = FromVterm(session.screen());
    const auto row_23 = shown.begin() + console::CellIndex(kPassRows, 1);
    return WrittenCells(shown) >= kManyCells &&
           std::any_of(row_23, row_23 + console::kColumns, [](const Shown& cell) { return cell.glyph != U' '; });
  };
  ASSERT_TRUE(session.WaitFor(many_passes, kTimeout));

  const Shown blank{U' ', 7, 0, false};
  for (int row = kPassRows + 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      SCOPED_TRACE(testing::Message() << "cell " << row << "," << column);
      ASSERT_EQ(CellShown(session.Cell(row, column)), blank);
    }
  }
  EXPECT_FALSE(session.GetCursor().visible);
  EXPECT_FALSE(session.ExitStatus());
}

TEST_F(EndScreenE2e, BreakKeysChangeNothing) {
  PtySession session(Options());
  ASSERT_TRUE(Running(session));

  struct Case {
    const char* name;
    std::string_view bytes;
  };
  const Case keys[] = {{"Ctrl+C", "\x03"}, {"Ctrl+Z", "\x1a"}, {"Ctrl+\\", "\x1c"}};
  for (const Case& key : keys) {
    SCOPED_TRACE(key.name);
    session.Type(key.bytes);
    // Still running and not stopped: with the real clock new characters keep coming.
    const std::size_t before = session.Output().size();
    EXPECT_TRUE(session.WaitFor([&] { return session.Output().size() > before + 1000; }, kTimeout));
    EXPECT_FALSE(session.ExitStatus());
    EXPECT_FALSE(session.GetCursor().visible);
  }
}

class EndScreenSignalE2e : public EndScreenE2e, public testing::WithParamInterface<int> {};

// The signal comes while the program waits for a clock that does not move.
TEST_P(EndScreenSignalE2e, TerminalGivenBackDuringTheWait) {
  const int sig = GetParam();
  // The settings the pseudo-terminal starts with, as a program that changes nothing leaves them.
  PtyOptions plain = Options();
  plain.argv = {"/bin/true"};
  PtySession reference(plain);
  ASSERT_TRUE(reference.WaitForExit(kTimeout));
  const std::string before = reference.SttyG();

  const std::optional<PtyOptions> options = FrozenOptions();
  ASSERT_TRUE(options);
  PtySession session(*options);
  ASSERT_TRUE(Settled(session));
  ASSERT_NE(session.SttyG(), before) << "raw mode was never entered";

  session.Signal(sig);
  ASSERT_TRUE(session.WaitForExit(kTimeout));
  EXPECT_EQ(session.ExitStatus(), 128 + sig);
  EXPECT_EQ(session.SttyG(), before);
  EXPECT_TRUE(session.GetCursor().visible);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndScreenSignalE2e, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& param) {
                           return std::string(param.param == SIGTERM ? "Sigterm" : "Sighup");
                         });

}  // namespace
}  // namespace tests
