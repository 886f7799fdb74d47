// quafinal.exe under wine: on a frozen clock it settles on the same cycle of 64 passes as on Linux.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/e2e_driver.h"
#include "tests/e2e/endscreen_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/temp_dir.h"
#include "tests/e2e/wine_session.h"

namespace tests {
namespace {

using namespace endscreen_session;  // NOLINT: the shared cells, model and clock
using namespace wine_session;       // NOLINT: wine's start and its differences

// Allows for wine's default colours for 7 on 0 (see WithWineDefaults).
Shown ShownUnderWine(const CellView& cell) { return CellShown(WithWineDefaults(cell)); }

// A Windows console cell has no blink: its attribute's bit 7 is a bright background, which the host
// leaves clear, so a blinking cell shows steady (not a wine difference; Windows' console does the same).
ShownScreen WithoutBlink(ShownScreen screen) {
  for (Shown& cell : screen) cell.blink = false;
  return screen;
}

// libfaketime reaches through wine to GetLocalTime, so the Windows program reads the frozen clock.
TEST(WineEndScreen, FrozenClockSettlesOnTheCycleOf64Passes) {
  ASSERT_TRUE(ProgramBuilt(QUAFINAL_EXE_PATH));
  const std::optional<std::vector<std::string>> frozen = FrozenClock();
  ASSERT_TRUE(frozen);
  const TempDir dir("wine_endscreen_e2e");
  PtyOptions options;
  options.env = EnvironmentWith(TerminalEnvironment("xterm-256color"), *frozen);
  options.cwd = dir.path();
  PtySession session(UnderWine(options, QUAFINAL_EXE_PATH));

  const ShownScreen settled = WithoutBlink(FrozenModel::AfterCycle());
  const auto shown = [&] { return FromVterm(session.screen(), ShownUnderWine); };
  ASSERT_TRUE(session.WaitFor([&] { return shown() == settled; }, e2e::kTimeout)) << Differences(settled, shown());
  EXPECT_FALSE(session.GetCursor().visible);
  EXPECT_EQ(session.ExitStatus(), std::nullopt);
}

}  // namespace
}  // namespace tests
