// The Windows programs of the cross build, started by wine in the pseudo-terminal: wine's console
// draws them onto the terminal and reads its keys, so they are seen as the Linux programs are.
#ifndef TESTS_E2E_WINE_SESSION_H_
#define TESTS_E2E_WINE_SESSION_H_

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/pty_harness.h"

namespace tests::wine_session {

// The runner's wine: its prefix and server, its quiet debug channels and its DLL overrides.
inline constexpr std::array<std::string_view, 4> kWineSettings = {
    "WINEPREFIX=", "WINESERVER=", "WINEDEBUG=", "WINEDLLOVERRIDES="};

inline std::vector<std::string> WineSettings() {
  std::vector<std::string> settings;
  for (const std::string& entry : InheritedEnvironment()) {
    for (const std::string_view name : kWineSettings) {
      if (entry.starts_with(name)) settings.push_back(entry);
    }
  }
  return settings;
}

// `options` with wine starting the Windows `program` instead of what they start.
inline PtyOptions UnderWine(PtyOptions options, const std::string& program) {
  options.argv = {WINE_PATH, program};
  options.env = EnvironmentWith(std::move(options.env), WineSettings());
  return options;
}

// The build names the program, so a missing one is a fault of the build, not a test to skip.
inline testing::AssertionResult ProgramBuilt(const std::string& program) {
  if (std::filesystem::is_regular_file(program)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << program << " is missing: build the Windows programs first";
}

// wine sends a light grey foreground and a black background as the terminal's default colours
// (SGR 39 and 49), so a default foreground counts as 7 and a default background as 0.
inline CellView WithWineDefaults(CellView cell) {
  if (cell.fg_default) cell.fg = 7;
  if (cell.bg_default) cell.bg = 0;
  cell.fg_default = false;
  cell.bg_default = false;
  return cell;
}

}  // namespace tests::wine_session

#endif  // TESTS_E2E_WINE_SESSION_H_
