// The installed quastart and quafinal from the staging folder, in a pseudo-terminal, on the installed sample launch
// file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/e2e_driver.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/temp_dir.h"

namespace tests {
namespace {

using e2e::kTimeout;

constexpr std::u32string_view kTitle = U"Z A H L E N - Q U A R T O N - A U S W A H L M E N U    Version 1.0";
constexpr std::string_view kDown = "\x1b[B";
// Rows 1-23 take the end screen's characters; a few hundred show within moments.
constexpr int kEndScreenRows = 23;
constexpr int kEnoughCells = 200;
constexpr int kLightGrey = 7;

// The launch file's lines without their CR LF.
std::vector<std::string> LinesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class InstalledPrograms : public testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("QUA_STAGED_ROOT");
    ASSERT_NE(root, nullptr) << "QUA_STAGED_ROOT must name the folder check_install.sh stage fills";
    bin_ = std::string(root) + "/usr/bin";
    const std::string sample = std::string(root) + "/usr/share/doc/quarton-kiosk/quamenu.dat";
    ASSERT_TRUE(std::filesystem::exists(bin_ + "/quastart")) << bin_;
    ASSERT_TRUE(std::filesystem::exists(sample)) << sample;
    sample_lines_ = LinesOf(sample);
    ASSERT_EQ(sample_lines_.size(), 3u);
    // The kiosk user's home as the guide sets it up: the sample, copied as it is.
    std::filesystem::copy_file(sample, home_ / "quamenu.dat");
  }

  // The installed quastart, with the installed programs first on PATH, as after the package's install.
  void StartMenu() {
    const char* path = std::getenv("PATH");
    PtyOptions options;
    options.argv = {bin_ + "/quastart"};
    options.env =
        EnvironmentWith(TerminalEnvironment("xterm-256color"),
                        {"PATH=" + bin_ + ":" + (path != nullptr ? path : "/usr/bin:/bin"), "HOME=" + home_.path()});
    options.cwd = home_.path();
    session_.emplace(options);
    ASSERT_TRUE(session_->WaitForText(2, 8, kTitle, kTimeout)) << ScreenDump();
  }

  void Choose(int entry) {
    std::string keys;
    for (int i = 1; i < entry; ++i) keys += kDown;
    session_->Type(keys + "\r");
  }

  bool ScreenShows(std::string_view utf8) const { return e2e::ScreenShows(*session_, utf8); }

  int DrawnCells(int first_row, int last_row) const {
    int drawn = 0;
    for (int row = first_row; row <= last_row; ++row) {
      for (const char32_t glyph : session_->RowText(row)) drawn += glyph != U' ' ? 1 : 0;
    }
    return drawn;
  }

  // Characters on black only: the menu, painted on light grey, can never pass for it.
  bool EndScreenShown() const {
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        if (session_->Cell(row, col).bg == kLightGrey) return false;
      }
    }
    return DrawnCells(1, kEndScreenRows) >= kEnoughCells;
  }

  std::string ScreenDump() const {
    std::string dump = "\nscreen:\n";
    for (int row = 1; row <= 25; ++row) dump += session_->RowUtf8(row) + "\n";
    return dump;
  }

  std::string bin_;
  // Declared before the session, so that the session has ended when the folder goes.
  TempDir home_{"installed_programs"};
  std::vector<std::string> sample_lines_;
  std::optional<PtySession> session_;
};

TEST_F(InstalledPrograms, MenuPaintsAndTheSamplePasswordLeaves) {
  ASSERT_NO_FATAL_FAILURE(StartMenu());
  ASSERT_TRUE(e2e::OpenPasswordPrompt(*session_)) << ScreenDump();
  session_->Type(sample_lines_[1] + "\r");
  ASSERT_TRUE(session_->WaitForExit(kTimeout)) << ScreenDump();
  EXPECT_EQ(session_->ExitStatus(), 0);
}

TEST_F(InstalledPrograms, SampleGameLineOnlyShowsItsPlaceholder) {
  ASSERT_NO_FATAL_FAILURE(StartMenu());
  Choose(1);
  // The placeholder names the line the administrator must replace.
  EXPECT_TRUE(session_->WaitFor([&] { return ScreenShows("Zeile 1 von quamenu.dat"); }, kTimeout)) << ScreenDump();
  EXPECT_FALSE(session_->ExitStatus().has_value());
}

TEST_F(InstalledPrograms, SampleEndCommandStartsTheInstalledEndScreen) {
  ASSERT_NO_FATAL_FAILURE(StartMenu());
  Choose(3);
  // quafinal must be found on PATH, as the sample's bare name needs; otherwise the menu comes back.
  ASSERT_TRUE(session_->WaitFor([&] { return EndScreenShown(); }, kTimeout)) << ScreenDump();
  EXPECT_EQ(DrawnCells(kEndScreenRows + 1, 25), 0) << ScreenDump();
  EXPECT_FALSE(session_->ExitStatus().has_value());
}

}  // namespace
}  // namespace tests
