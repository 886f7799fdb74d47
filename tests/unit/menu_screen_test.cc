// The menu screen: the painted screen cell by cell, and the highlight moved by scripted keys.
#include "menu/menu_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "console/text_screen.h"
#include "tests/unit/recording_output.h"

namespace tests {
namespace {

using namespace std::string_literals;
using console::CellAttribute;
using console::CellIndex;
using console::CursorPosition;
using console::Grid;
using console::Text;

// Colour pairs of the menu as attribute bytes.
constexpr CellAttribute kBlackOnGrey{0x70};
constexpr CellAttribute kShadeOnGrey{0x78};  // dark grey on light grey
constexpr CellAttribute kBrownOnGrey{0x76};
constexpr CellAttribute kShadowOnBlack{0x08};  // dark grey on black
constexpr CellAttribute kBlackOnCyan{0x30};    // background 11 shows as cyan
constexpr CellAttribute kBlack{0x00};

const Text kEntries[] = {"      QUARTON       ", "      PASSWORD      ", "   System beenden   "};

const std::string kUp = "\0H"s;
const std::string kDown = "\0P"s;
const std::string kEnter = "\r";

class ExpectedScreen {
 public:
  ExpectedScreen() { grid_.fill({' ', kBlack}); }

  void Put(int row, int column, const Text& text, CellAttribute attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      grid_[CellIndex(row, column + static_cast<int>(i))] = {static_cast<uint8_t>(text[i]), attribute};
    }
  }
  void Fill(int first_row, int last_row, int first_column, int last_column, uint8_t code, CellAttribute attribute) {
    for (int row = first_row; row <= last_row; ++row) {
      Put(row, first_column, Text(last_column - first_column + 1, static_cast<char>(code)), attribute);
    }
  }
  const Grid& grid() const { return grid_; }

 private:
  Grid grid_;
};

// A box line: its two ends around `count` fill characters. Built by appending: "x" + std::string(...)
// makes g++ 12 at -O3 report an overlapping copy inside libstdc++ (-Wrestrict), which is not there.
Text BoxLine(char left, int count, char fill, char right) {
  Text line(1, left);
  line.append(count, fill);
  line.push_back(right);
  return line;
}

// The screen after the paint, built from its table (later rows of the table win), entry
// `highlighted` in the highlight colours. The wording of the notice and author lines is the program's
// own; where they stand is checked by FixedLinesFillTheirColumns.
Grid PaintedScreen(int highlighted) {
  ExpectedScreen screen;
  screen.Put(1, 1, BoxLine('\xC9', 78, '\xCD', '\xBB'), kBlackOnGrey);
  screen.Put(2, 1, BoxLine('\xBA', 78, ' ', '\xBA'), kBlackOnGrey);
  screen.Put(2, 8, "Z A H L E N - Q U A R T O N - A U S W A H L M E N U    Version 1.0", kBlackOnGrey);
  screen.Put(3, 1, BoxLine('\xC8', 78, '\xCD', '\xBC'), kBlackOnGrey);
  screen.Fill(4, 21, 1, 80, 178, kShadeOnGrey);
  screen.Put(10, 28, BoxLine('\xDA', 20, '\xC4', '\xBF'), kBlackOnGrey);
  screen.Fill(11, 13, 28, 28, 179, kBlackOnGrey);
  screen.Fill(11, 13, 49, 49, 179, kBlackOnGrey);
  for (int i = 1; i <= 3; ++i) screen.Put(10 + i, 29, kEntries[i - 1], i == highlighted ? kBlackOnCyan : kBlackOnGrey);
  screen.Put(14, 28, BoxLine('\xC0', 20, '\xC4', '\xD9'), kBlackOnGrey);
  screen.Fill(11, 14, 50, 50, 177, kShadowOnBlack);
  screen.Fill(15, 15, 29, 50, 177, kShadowOnBlack);
  screen.Fill(22, 22, 1, 80, ' ', kBrownOnGrey);
  screen.Put(22, 1, Text(menu::kNoticeLine), kBrownOnGrey);
  screen.Fill(23, 23, 1, 80, ' ', kBlackOnGrey);
  screen.Put(23, 15, Text(menu::kAuthorLine), kBlackOnGrey);
  return screen.grid();
}

class MenuScreenTest : public ::testing::Test {
 protected:
  // The screen as another program left it: filled, in odd colours, the cursor on row 25.
  MenuScreenTest() {
    screen_.emplace(output_, CursorPosition{25, 40});
    screen_->SetColour(30, 13);
    for (int row = 1; row <= console::kRows; ++row) {
      screen_->Locate(row, 1);
      screen_->Print(Text(80, '@'), false);
    }
  }

  RecordingOutput output_;
  std::optional<console::TextScreen> screen_;
};

TEST_F(MenuScreenTest, PaintDrawsTheScreenTable) {
  const menu::MenuBox box = menu::PaintMenu(*screen_);

  EXPECT_EQ(GridDifferences(PaintedScreen(1), screen_->cells()), "");
  EXPECT_EQ(GridDifferences(PaintedScreen(1), output_.shown().value_or(Grid{})), "") << "not all shown";
  EXPECT_LE(screen_->cursor().row, 24) << "nothing scrolls";
  EXPECT_EQ(screen_->cursor(), (CursorPosition{12, 1})) << "after the highlighted entry's line end";
  EXPECT_EQ(screen_->foreground(), 0);
  EXPECT_EQ(screen_->background(), 7);
  EXPECT_TRUE(screen_->cursor_hidden());
  EXPECT_EQ(box.selection, 1);
  EXPECT_EQ(box.chosen_item, 0);
  EXPECT_EQ(box.inner_width, 20);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(box.entries[i], kEntries[i - 1]);
}

// The notice and author lines, read off the painted screen: each fills exactly its columns (a
// non-blank character at both ends, blanks beside them) with nothing but printable codes.
TEST_F(MenuScreenTest, FixedLinesFillTheirColumns) {
  menu::PaintMenu(*screen_);
  struct Case {
    const char* name;
    int row;
    int first_column;
    int last_column;
  };
  const Case cases[] = {{"notice line", 22, 1, 78}, {"author line", 23, 15, 63}};
  const auto code_at = [&](int row, int column) { return screen_->cells()[CellIndex(row, column)].code; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(code_at(c.row, c.first_column), ' ') << "starts later than column " << c.first_column;
    EXPECT_NE(code_at(c.row, c.last_column), ' ') << "ends before column " << c.last_column;
    if (c.first_column > 1) {
      EXPECT_EQ(code_at(c.row, c.first_column - 1), ' ');
    }
    EXPECT_EQ(code_at(c.row, c.last_column + 1), ' ');
    for (int column = c.first_column; column <= c.last_column; ++column) {
      EXPECT_GE(code_at(c.row, column), 32) << "column " << column;
    }
  }
}

// Keys from a script. Waiting while keys are queued is a fault; waiting on an empty script ends the run.
class ScriptedKeys : public console::KeySource {
 public:
  struct ScriptEnded {};

  explicit ScriptedKeys(const std::vector<std::string>& keys) : keys_(keys.begin(), keys.end()) {}

  console::KeyString PollKey() override {
    if (keys_.empty()) return {};
    console::KeyString key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void WaitForKey() override {
    if (!keys_.empty()) ADD_FAILURE() << "waited with " << keys_.size() << " keys queued";
    throw ScriptEnded{};
  }
  std::size_t left() const { return keys_.size(); }

 private:
  std::deque<std::string> keys_;
};

struct SelectCase {
  const char* name;
  std::vector<std::string> keys;
  std::optional<int> chosen;  // nothing: the script ends without a choice
  int highlighted;
  std::size_t left = 0;  // keys still queued afterwards
};

TEST_F(MenuScreenTest, SelectionMovesWithUpAndDownAndEndsOnEnter) {
  const SelectCase cases[] = {
      {"Enter at once chooses entry 1", {kEnter}, 1, 1},
      {"Down", {kDown, kEnter}, 2, 2},
      {"Down twice", {kDown, kDown, kEnter}, 3, 3},
      {"Up from entry 1 wraps to 3", {kUp, kEnter}, 3, 3},
      {"Up twice", {kUp, kUp, kEnter}, 2, 2},
      {"Down from entry 3 wraps to 1", {kDown, kDown, kDown, kEnter}, 1, 1},
      {"Up and Down undo each other", {kDown, kUp, kEnter}, 1, 1},
      {"Enter leaves later keys queued", {kDown, kEnter, kDown, "a"}, 2, 2, 2},
      {"other keys are ignored on the way", {kDown, "a", "\0;"s, "\x1b", "\x03", kEnter}, 2, 2},
      {"letters, F1, Esc, Ctrl+C change nothing", {"a", "Q", "\0;"s, "\x1b", "\x03", "\x1a"}, std::nullopt, 1},
      {"Left, Right, Home, Page Down change nothing", {"\0K"s, "\0M"s, "\0G"s, "\0Q"s}, std::nullopt, 1},
      {"line feed is not Enter", {kDown, "\n", " "}, std::nullopt, 2},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(c.name);
    menu::MenuBox box = menu::PaintMenu(*screen_);
    ScriptedKeys keys(c.keys);
    output_.ForgetCalls();

    std::optional<int> chosen;
    try {
      chosen = menu::SelectEntry(*screen_, box, keys);
    } catch (const ScriptedKeys::ScriptEnded&) {
    }

    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(box.chosen_item, c.chosen.value_or(0));
    EXPECT_EQ(box.selection, c.highlighted);
    EXPECT_EQ(keys.left(), c.left);
    // Only the entries' cells may differ from the first paint.
    EXPECT_EQ(GridDifferences(PaintedScreen(c.highlighted), screen_->cells()), "");
    EXPECT_EQ(GridDifferences(PaintedScreen(c.highlighted), output_.shown().value_or(Grid{})), "");
    const bool moves =
        std::any_of(c.keys.begin(), c.keys.end(), [](const std::string& k) { return k == kUp || k == kDown; });
    EXPECT_TRUE(moves || output_.calls().empty()) << "ignored keys rewrite nothing";
  }
}

}  // namespace
}  // namespace tests
