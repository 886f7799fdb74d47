// The Windows programs of the cross build, started by wine in the pseudo-terminal: wine's console
// draws them onto the terminal and reads its keys, so they are seen as the Linux programs are.
#ifndef TESTS_E2E_WINE_SESSION_H_
#define TESTS_E2E_WINE_SESSION_H_

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/pty_harness.h"

namespace tests::wine_session {

// What wine needs for the tests, unless the runner sets it: no debug output on the terminal, no offer
// to install .NET or the HTML engine, and a prefix of the build's own, made once before the first test
// that needs it, so that no test's time-out is spent making one.
inline constexpr std::array<std::string_view, 3> kWineDefaults = {
    "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=", "WINEPREFIX=" WINE_TEST_PREFIX};
// The runner's own wine server, if it names one.
inline constexpr std::string_view kWineServer = "WINESERVER=";

inline std::vector<std::string> WineSettings() {
  std::vector<std::string> settings(kWineDefaults.begin(), kWineDefaults.end());
  for (const std::string& entry : InheritedEnvironment()) {
    for (std::string& setting : settings) {
      if (entry.substr(0, entry.find('=') + 1) == setting.substr(0, setting.find('=') + 1)) setting = entry;
    }
    if (entry.starts_with(kWineServer)) settings.push_back(entry);
  }
  return settings;
}

// The prefix made ready once, under a lock, so that tests started together wait for the one that
// makes it; a prefix of the runner's is made ready the same way if it is new.
inline testing::AssertionResult WinePrefixReady(const std::vector<std::string>& settings) {
  std::string command = "env -u LC_ALL LANG=C.UTF-8";
  for (const std::string& setting : settings) {
    std::string quoted;
    for (const char c : setting) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += " '" + quoted + "'";
  }
  command += " " MAKE_WINE_PREFIX_PATH " " WINE_PATH;
  if (std::system(command.c_str()) == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "wine could not make its prefix: " << command;
}

// `options` with wine starting the Windows `program` instead of what they start.
inline PtyOptions UnderWine(PtyOptions options, const std::string& program) {
  const std::vector<std::string> settings = WineSettings();
  EXPECT_TRUE(WinePrefixReady(settings));
  options.argv = {WINE_PATH, program};
  options.env = EnvironmentWith(std::move(options.env), settings);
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
