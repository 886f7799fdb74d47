// quastart.exe under wine: the painted menu, its keys, the password exit, the report of a missing
// launch file and a game run through cmd.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "menu/menu_layout.h"
#include "tests/e2e/e2e_driver.h"
#include "tests/e2e/menu_keys.h"
#include "tests/e2e/menu_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/wine_session.h"

namespace tests {
namespace {

using namespace menu_session;  // NOLINT: the shared fixture and checks
using namespace wine_session;  // NOLINT: wine's start and its differences

constexpr std::u32string_view kFileNotFound = U"Datei nicht gefunden";
constexpr std::string_view kDown = "\x1b[B";
// Two rows below entry 1, where Enter on it puts a report.
constexpr int kReportRow = 13;

class WineMenu : public MenuTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ProgramBuilt(QUASTART_EXE_PATH));
    read_cell_ = WithWineDefaults;
  }
  void StartUnderWine() { Start(UnderWine(MenuOptions(dir_), QUASTART_EXE_PATH)); }

  // The report the menu shows over entry 1 once Enter finds no launch file; nullopt if none comes.
  std::optional<std::u32string> MissingFileReport() {
    session_->Type("\r");
    std::optional<std::u32string> report;
    session_->WaitFor([&] { return (report = ReportOn(*session_, kReportRow, kFileNotFound)).has_value(); }, kTimeout);
    return report;
  }
};

TEST_F(WineMenu, PaintsTheWholeScreenTable) {
  StartUnderWine();
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  EXPECT_EQ(Cells(*session_, 2, 8, 66), kTitle);
  ExpectMenu(1);
}

class WineMenuCursorKeys : public WineMenu, public testing::WithParamInterface<CursorKeys> {};

TEST_P(WineMenuCursorKeys, MoveTheHighlightAndWrapAtBothEnds) {
  StartUnderWine();
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  ExpectCursorKeysWrap(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modes, WineMenuCursorKeys, testing::ValuesIn(kCursorKeyModes), CaseName<CursorKeys>);

// The keys of the Linux test that reach a program under wine.
TEST_F(WineMenu, BreakAndOtherKeysChangeNothing) {
  StartUnderWine();
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  ExpectOtherKeysChangeNothing(true);
}

TEST_F(WineMenu, RightPasswordEndsWithStatusZeroOnABlankScreen) {
  const std::string pristine = PristineSttyG();
  dir_.Write("quamenu.dat", "spiel.bat\r\ngeheim\r\nquafinal.exe\r\n");
  StartUnderWine();
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  ASSERT_TRUE(OpenPasswordPrompt(*session_));
  session_->Type("geheim\r");
  ASSERT_TRUE(session_->WaitForExit(kTimeout));
  EXPECT_EQ(session_->ExitStatus(), 0);
  EXPECT_EQ(session_->SttyG(), pristine);
  // The screen is cleared in light grey on black, which wine sends as the default colours.
  int wrong_cells = 0;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const CellView cell = WithWineDefaults(session_->Cell(row, col));
      if (cell.glyph != U' ' || cell.bg != 0) ++wrong_cells;
    }
  }
  EXPECT_EQ(wrong_cells, 0) << "cells not blank on black";
  const CursorView cursor = session_->GetCursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, 1);
  EXPECT_EQ(cursor.col, 1);
  EXPECT_EQ(session_->Output().find("geheim"), std::string::npos) << "the typed password was shown";
}

// Word for word the Linux program's, call-site numbers included: both come from the same core.
TEST_F(WineMenu, MissingLaunchFileIsReportedAsOnLinux) {
  Start(MenuOptions(dir_));
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  const std::optional<std::u32string> linux_report = MissingFileReport();
  ASSERT_TRUE(linux_report) << session_->RowUtf8(kReportRow);
  ASSERT_TRUE(AnswerPrompt());

  StartUnderWine();
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  const std::optional<std::u32string> report = MissingFileReport();
  ASSERT_TRUE(report) << session_->RowUtf8(kReportRow);
  EXPECT_EQ(*report, *linux_report);
  EXPECT_TRUE(session_->WaitFor([&] { return ReportDifferences(1, kFileNotFound, true).empty(); }, kTimeout))
      << ReportDifferences(1, kFileNotFound, true);
  ASSERT_TRUE(AnswerPrompt());
  EXPECT_EQ(session_->ExitStatus(), 0);
}

// wine takes the command interpreter from its registry and ignores a Unix COMSPEC, so the game runs
// through wine's own cmd, as it would through cmd.exe, and no recording interpreter can stand in.
// The game line is split at its first blank: the batch file, then the echo.
TEST_F(WineMenu, GameRunsThroughCmdAndTheMenuComesBack) {
  dir_.Write("spiel.bat", "@echo off\r\ncls\r\necho Hier liefe das Spiel.\r\necho gespielt>ran\r\n");
  dir_.Write("quamenu.dat", "spiel.bat echo zwei>>ran\r\ngeheim\r\nquafinal.exe\r\n");
  StartUnderWine();
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  session_->Type("\r");
  EXPECT_TRUE(PollUntil(*session_, [&] { return dir_.Read("ran") == "gespielt\r\nzwei\r\n"; })) << dir_.Read("ran");
  // The game cleared the screen and wrote over it: once its text was read, only a whole repaint brings the
  // menu back. Its file can be complete before the harness has read that text.
  EXPECT_TRUE(session_->WaitFor(
      [&] {
        return session_->Output().find("Hier liefe das Spiel.") != std::string::npos && MenuDifferences(1).empty();
      },
      kTimeout))
      << MenuDifferences(1);
  EXPECT_NE(session_->Output().find("Hier liefe das Spiel."), std::string::npos);
  EXPECT_EQ(session_->ExitStatus(), std::nullopt);
  // And it reads keys again.
  session_->Type(kDown);
  EXPECT_TRUE(AwaitMenu(2)) << MenuDifferences(2);
}

// The ZIP's folder: the sample's stand-in game waits for a key, and its end command starts the end
// screen found beside the menu.
TEST_F(WineMenu, SampleLaunchFileRunsItsGameAndTheEndScreen) {
  ASSERT_TRUE(ProgramBuilt(QUAFINAL_EXE_PATH));
  ASSERT_TRUE(ProgramBuilt(SAMPLE_LAUNCH_FILE_PATH));
  std::filesystem::copy_file(QUAFINAL_EXE_PATH, dir_ / "quafinal.exe");
  std::filesystem::copy_file(SAMPLE_LAUNCH_FILE_PATH, dir_ / "quamenu.dat");
  StartUnderWine();
  ASSERT_NO_FATAL_FAILURE(AwaitFirstPaint());
  session_->Type("\r");
  ASSERT_TRUE(session_->WaitFor([&] { return ScreenShows(*session_, "Zeile 1 von quamenu.dat"); }, kTimeout));
  // Until the stand-in reads it: a key typed before it waits is the menu's to discard.
  const auto menu_back = [&] { return MenuDifferences(1).empty(); };
  const auto deadline = Clock::now() + kTimeout;
  while (!menu_back() && Clock::now() < deadline) {
    session_->Type(" ");
    session_->WaitFor(menu_back, 200ms);
  }
  ASSERT_TRUE(menu_back()) << MenuDifferences(1);

  session_->Type(std::string(kDown) + std::string(kDown) + "\r");
  const auto end_screen_shown = [&] {
    int written = 0;
    for (int row = 1; row <= 23; ++row) {
      for (const char32_t glyph : session_->RowText(row)) written += glyph != U' ' ? 1 : 0;
    }
    return !ScreenShows(*session_, "Q U A R T O N") && written >= 100;
  };
  EXPECT_TRUE(session_->WaitFor(end_screen_shown, kTimeout));
  EXPECT_FALSE(session_->GetCursor().visible);
  EXPECT_EQ(session_->ExitStatus(), std::nullopt);
}

}  // namespace
}  // namespace tests
