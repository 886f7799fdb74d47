// Runs quastart or quafinal in an 80x25 pseudo-terminal and writes its settled screen as a cell dump.

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tests/e2e/pty_harness.h"
#include "tests/e2e/temp_dir.h"

namespace tools {
namespace {

using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr std::string_view kTerm = "xterm-256color";
constexpr auto kStartTimeout = 5s;
// Long enough for a stray late write to show up before the screen is read.
constexpr auto kSettle = 300ms;
// The end screen never settles: it is shown as it stands this long after its start.
constexpr auto kEndScreenRun = 2s;

constexpr std::u32string_view kMenuTitle = U"Z A H L E N - Q U A R T O N - A U S W A H L M E N U";
// Entry 1's first cell and the background it shows when highlighted (PC 11 shows as cyan, 3).
constexpr int kEntryRow = 11;
constexpr int kEntryCol = 29;
constexpr int kHighlightShown = 3;

// The menu reads it only when an entry is chosen, which a capture never does; it is there so
// that the menu runs as it does in a real set-up.
constexpr std::string_view kLaunchFile = "./spiel\r\nkiosk\r\n./quafinal\r\n";

enum class Scene { kMenu, kEndScreen };

struct SceneName {
  std::string_view name;
  Scene scene;
};

constexpr std::array<SceneName, 2> kScenes = {{{"menu", Scene::kMenu}, {"endscreen", Scene::kEndScreen}}};

constexpr std::string_view kUsage =
    "usage: screen_capture menu|endscreen PROGRAM OUTPUT\n"
    "Runs PROGRAM (quastart for menu, quafinal for endscreen) in an 80x25 pseudo-terminal and writes\n"
    "its screen to OUTPUT: a line \"cells 25 80\", then one line per cell, row by row:\n"
    "ROW COL U+XXXX FOREGROUND BACKGROUND (PC colours 0-15).\n";

std::optional<Scene> SceneOf(std::string_view name) {
  for (const SceneName& entry : kScenes) {
    if (entry.name == name) return entry.scene;
  }
  return std::nullopt;
}

bool MenuPainted(const tests::PtySession& session) {
  return session.RowText(2).find(kMenuTitle) != std::u32string::npos &&
         session.Cell(kEntryRow, kEntryCol).bg == kHighlightShown;
}

// Waits until the scene's screen is the one to show.
void Settle(Scene scene, tests::PtySession& session) {
  switch (scene) {
    case Scene::kMenu:
      if (!session.WaitFor([&] { return MenuPainted(session); }, kStartTimeout)) {
        throw std::runtime_error("the menu did not paint; row 2 reads \"" + session.RowUtf8(2) + "\"");
      }
      session.Pump(kSettle);
      return;
    case Scene::kEndScreen:
      session.Pump(kEndScreenRun);
      return;
  }
}

std::string Dump(const tests::PtySession& session) {
  std::string dump = "cells " + std::to_string(kRows) + " " + std::to_string(kCols) + "\n";
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const tests::CellView cell = session.Cell(row, col);
      // Blink is drawn steady and does not brighten the background, as xterm shows it.
      const int fg = tests::PcForeground(cell, /*bold_is_bright=*/false);
      const int bg = tests::PcBackground(cell, /*blink_is_bright=*/false);
      // A terminal's own default colours could be anything, so a picture of them would not be honest.
      if (fg < 0 || bg < 0) {
        throw std::runtime_error("cell " + std::to_string(row) + "," + std::to_string(col) + " has no PC colour");
      }
      std::array<char, 16> code;
      std::snprintf(code.data(), code.size(), "U+%04X", static_cast<unsigned>(cell.glyph));
      dump += std::to_string(row) + " " + std::to_string(col) + " " + code.data() + " " + std::to_string(fg) + " " +
              std::to_string(bg) + "\n";
    }
  }
  return dump;
}

void Capture(Scene scene, const std::string& program, const std::string& output) {
  const tests::TempDir dir("screen_capture");
  dir.Write("quamenu.dat", kLaunchFile);

  tests::PtyOptions options;
  options.argv = {std::filesystem::absolute(program).string()};
  options.env = tests::TerminalEnvironment(kTerm);
  options.cwd = dir.path();
  options.rows = kRows;
  options.cols = kCols;
  tests::PtySession session(options);

  Settle(scene, session);
  if (session.ExitStatus()) {
    throw std::runtime_error(program + " ended with status " + std::to_string(*session.ExitStatus()));
  }
  if (!session.last_error().empty()) throw std::runtime_error(session.last_error());
  tests::WriteFile(output, Dump(session));
}

}  // namespace
}  // namespace tools

int main(int argc, char** argv) {
  const std::optional<tools::Scene> scene = argc == 4 ? tools::SceneOf(argv[1]) : std::nullopt;
  if (!scene) {
    std::cerr << tools::kUsage;
    return 2;
  }
  try {
    tools::Capture(*scene, argv[2], argv[3]);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "screen_capture: " << error.what() << "\n";
    return 1;
  }
}
