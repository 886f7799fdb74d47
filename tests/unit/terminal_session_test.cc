// The terminal session against a scripted terminal: bytes out, writes that stall, one test per rule of
// what the terminal is owed.
#include "console/vt/terminal_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "console/vt/glyph_table.h"
#include "console/vt/terminal_modes.h"

namespace tests {
namespace {

using console::CellAttribute;
using console::Grid;
using console::ScreenCell;
using console::TerminalProfile;
using console::TerminalSession;

// Takes what it is given, or from StallAfter() on only so many bytes more and then nothing until
// Resume(), as a terminal that stops reading.
class ScriptedTerminal : public console::TerminalLink {
 public:
  Written Write(std::string_view bytes) override {
    ++writes_;
    const std::size_t taken = stalls_ ? std::min(bytes.size(), room_) : bytes.size();
    if (stalls_) room_ -= taken;
    written_ += bytes.substr(0, taken);
    return {taken, taken < bytes.size()};
  }
  bool TakesOutput() override { return !stalls_; }
  std::pair<int, int> Size() const override { return {25, 80}; }

  // What was written since the last call.
  std::string Taken() { return std::exchange(written_, {}); }
  int writes() const { return writes_; }
  void StallAfter(std::size_t bytes) {
    stalls_ = true;
    room_ = bytes;
  }
  void Resume() { stalls_ = false; }

 private:
  std::string written_;
  int writes_ = 0;
  bool stalls_ = false;
  std::size_t room_ = 0;
};

constexpr TerminalProfile kXterm{.palette = console::PaletteControl::kOsc4};
constexpr TerminalProfile kHolding{.synchronized_output = true};

Grid Filled(char code) {
  Grid grid;
  grid.fill(ScreenCell{static_cast<uint8_t>(code), CellAttribute{0x1E}});
  return grid;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

class TerminalSessionTest : public testing::Test {
 protected:
  explicit TerminalSessionTest(const TerminalProfile& profile = kXterm)
      : profile_(profile), session_(terminal_, profile, console::Utf8Glyphs(), std::nullopt) {}

  // The bytes a terminal that never stalls gets for the first paint of `grid`.
  std::string FirstPaint(const Grid& grid) const {
    ScriptedTerminal terminal;
    TerminalSession session(terminal, profile_, console::Utf8Glyphs(), std::nullopt);
    session.ShowCells(grid, console::kWholeGrid);
    return terminal.Taken();
  }

  TerminalProfile profile_;
  ScriptedTerminal terminal_;
  TerminalSession session_;
};

class HoldingSessionTest : public TerminalSessionTest {
 protected:
  HoldingSessionTest() : TerminalSessionTest(kHolding) {}
};

TEST_F(TerminalSessionTest, SetUpGoesWithTheFirstOutputAndOnlyWhenOwed) {
  const std::string set_up = console::SetUpBytes(kXterm);
  session_.ShowCells(Filled('a'), console::kWholeGrid);
  EXPECT_TRUE(StartsWith(terminal_.Taken(), set_up));
  session_.ShowCells(Filled('b'), console::kWholeGrid);
  EXPECT_EQ(terminal_.Taken().find(set_up), std::string::npos);
  // A stop and continue: the shell may have reset the terminal.
  session_.OweSetUp();
  session_.HideCursor();
  session_.EndFrame();
  EXPECT_EQ(terminal_.Taken(), set_up + std::string(console::HideCursorBytes(kXterm)));
}

// The questions ask where the cursor is: the set-up, which moves it, follows them.
TEST_F(TerminalSessionTest, QuestionsGoBeforeTheOwedSetUp) {
  ASSERT_TRUE(session_.Ask("\x1b[6n", {}));
  EXPECT_EQ(terminal_.Taken(), "\x1b[6n");
  session_.ShowCells(Filled('a'), console::kWholeGrid);
  EXPECT_TRUE(StartsWith(terminal_.Taken(), console::SetUpBytes(kXterm)));
  session_.TakeBack();
  ASSERT_TRUE(session_.Ask("\x1b[6n", {}));
  EXPECT_EQ(terminal_.Taken(), "\x1b[6n");
  session_.HideCursor();
  session_.EndFrame();
  EXPECT_TRUE(StartsWith(terminal_.Taken(), console::SetUpBytes(kXterm)));
}

// The questions that set the palette (to ask whether it took) spare the set-up after them its copy;
// after a command, which may have set its own, the set-up sends it again.
TEST_F(TerminalSessionTest, PaletteGoesOutOnceAtStart) {
  const std::string palette = console::Osc4(console::VgaPalette());
  ASSERT_TRUE(session_.Ask("\x1b[6n" + palette, {.changes_pen = true, .sets_palette = true}));
  terminal_.Taken();
  session_.ShowCells(Filled('a'), console::kWholeGrid);
  const std::string first = terminal_.Taken();
  EXPECT_TRUE(StartsWith(first, console::SetUpBytes(kXterm, true)));
  EXPECT_EQ(first.find(palette), std::string::npos);
  session_.TakeBack();
  session_.ShowCells(Filled('b'), console::kWholeGrid);
  EXPECT_TRUE(StartsWith(terminal_.Taken(), console::SetUpBytes(kXterm)));
}

// After a command the set-up, the hidden cursor and the repaint reach the terminal in one write, as the
// first paint does; a hide that nothing follows goes out before the next key is read.
TEST_F(TerminalSessionTest, TakeBackHideAndRepaintAreOneWrite) {
  session_.ShowCells(Filled('a'), console::kWholeGrid);
  terminal_.Taken();
  session_.TakeBack();
  const int writes = terminal_.writes();
  session_.HideCursor();
  EXPECT_EQ(terminal_.writes(), writes);
  session_.ShowCells(Filled('b'), console::kWholeGrid);
  EXPECT_EQ(terminal_.writes(), writes + 1);
  const std::string repaint = terminal_.Taken();
  EXPECT_TRUE(StartsWith(repaint, console::SetUpBytes(kXterm) + std::string(console::HideCursorBytes(kXterm))));
  EXPECT_NE(repaint.find('b'), std::string::npos);
  session_.HideCursor();
  session_.EndFrame();
  EXPECT_EQ(terminal_.Taken(), console::HideCursorBytes(kXterm));
  session_.EndFrame();
  EXPECT_EQ(terminal_.Taken(), "");
}

// The set-up closes whatever frame was open (it shows held output first) and the output after it opens a
// frame of its own.
TEST_F(HoldingSessionTest, SetUpEndsAFrame) {
  const std::string set_up = console::SetUpBytes(kHolding);
  session_.ShowCells(Filled('a'), console::kWholeGrid);
  EXPECT_TRUE(StartsWith(terminal_.Taken(), set_up + std::string(console::kHoldOutputBytes)));
  session_.OweSetUp();
  session_.ShowCells(Filled('b'), console::kWholeGrid);
  const std::string second = terminal_.Taken();
  ASSERT_TRUE(StartsWith(second, set_up));
  EXPECT_TRUE(StartsWith(second.substr(set_up.size()), console::kHoldOutputBytes));
  session_.EndFrame();
  EXPECT_EQ(terminal_.Taken(), console::kShowHeldOutputBytes);
  session_.EndFrame();
  EXPECT_EQ(terminal_.Taken(), "");
}

// A write that stalls keeps its rest; while the terminal takes nothing, nothing is written or waited
// for; once it takes output again the rest goes first, then the set-up and the whole screen, without a
// key. Only then does the terminal show the grid as it is.
TEST_F(TerminalSessionTest, DroppedWriteOwesTheSetUpAndARepaint) {
  const Grid first = Filled('a');
  const std::string whole = FirstPaint(first);
  terminal_.StallAfter(10);
  session_.ShowCells(first, console::kWholeGrid);
  EXPECT_TRUE(session_.stalled());
  EXPECT_EQ(terminal_.Taken(), whole.substr(0, 10));
  const int writes = terminal_.writes();
  const Grid second = Filled('b');
  session_.ShowCells(second, console::kWholeGrid);
  session_.HideCursor();
  session_.CatchUp(second);
  EXPECT_EQ(terminal_.writes(), writes) << "nothing written or waited for while stalled";
  terminal_.Resume();
  session_.CatchUp(second);
  EXPECT_FALSE(session_.stalled());
  const std::string caught_up = terminal_.Taken();
  ASSERT_TRUE(StartsWith(caught_up, whole.substr(10)));
  const std::string repaint = caught_up.substr(whole.size() - 10);
  EXPECT_TRUE(StartsWith(repaint, console::SetUpBytes(kXterm)));
  EXPECT_NE(repaint.find(console::HideCursorBytes(kXterm)), std::string::npos);
  EXPECT_NE(repaint.find('b'), std::string::npos);
  session_.CatchUp(second);
  EXPECT_EQ(terminal_.Taken(), "") << "caught up once";
}

// The terminal is handed on: what a stall kept goes once more before the reset, not dropped.
TEST_F(TerminalSessionTest, GiveBackTriesTheKeptBytesOnceMore) {
  const std::string whole = FirstPaint(Filled('a'));
  terminal_.StallAfter(10);
  session_.ShowCells(Filled('a'), console::kWholeGrid);
  terminal_.Taken();
  terminal_.Resume();
  session_.GiveBack();
  EXPECT_EQ(terminal_.Taken(), whole.substr(10) + session_.reset_bytes());
}

// A command drew on the terminal since the stall: the kept bytes no longer belong there; a cancel ends
// the sequence they cut off, then the set-up.
TEST_F(TerminalSessionTest, TakeBackForgetsTheKeptBytesAndCancelsTheCutSequence) {
  terminal_.StallAfter(10);
  session_.ShowCells(Filled('a'), console::kWholeGrid);
  terminal_.Taken();
  terminal_.Resume();
  session_.TakeBack();
  EXPECT_FALSE(session_.stalled());
  session_.HideCursor();
  session_.EndFrame();
  EXPECT_EQ(terminal_.Taken(), "\x18" + console::SetUpBytes(kXterm) + std::string(console::HideCursorBytes(kXterm)));
}

// Nothing to give back before anything of ours reached the terminal; the questions that change the pen
// owe the reset as the set-up does, and each reset is owed once.
TEST_F(TerminalSessionTest, ResetOwedOnceSomethingOfOursWentOut) {
  session_.GiveBack();
  EXPECT_EQ(terminal_.Taken(), "");
  ASSERT_TRUE(session_.Ask("\x1b[6n", {}));
  terminal_.Taken();
  session_.GiveBack();
  EXPECT_EQ(terminal_.Taken(), "");
  ASSERT_TRUE(session_.Ask("\x1b[30;40m\x1b[6n", {.changes_pen = true}));
  terminal_.Taken();
  session_.GiveBack();
  EXPECT_EQ(terminal_.Taken(), session_.reset_bytes());
  session_.GiveBack();
  EXPECT_EQ(terminal_.Taken(), "");
  session_.ShowCells(Filled('a'), console::kWholeGrid);
  terminal_.Taken();
  session_.GiveBack();
  EXPECT_EQ(terminal_.Taken(), session_.reset_bytes());
}

// What the terminal answered decides the reset from then on (here: the palette's).
TEST_F(TerminalSessionTest, LearnedProfileDecidesTheReset) {
  EXPECT_NE(session_.reset_bytes().find("\x1b]104"), std::string::npos);
  session_.Learn(TerminalProfile{});
  EXPECT_EQ(session_.reset_bytes(), console::ResetBytes(TerminalProfile{}, std::nullopt));
  session_.ShowCells(Filled('a'), console::kWholeGrid);
  EXPECT_TRUE(StartsWith(terminal_.Taken(), console::SetUpBytes(TerminalProfile{})));
}

}  // namespace
}  // namespace tests
