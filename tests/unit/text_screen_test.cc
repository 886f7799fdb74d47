// The text screen model: print, wrap and scroll rules, ranges and error 5, colours, hand-over of the console.
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/text.h"
#include "tests/unit/raised_key.h"
#include "tests/unit/recording_output.h"

namespace tests {
namespace {

using console::CellAttribute;
using console::CellIndex;
using console::CursorPosition;
using console::Grid;
using console::ScreenCell;
using console::Text;
using Call = RecordingOutput::Call;

// Comparing two of these strings instead of the structs makes a mismatch print both positions in
// readable form, for example "5,81" against "6,1".
std::string Describe(CursorPosition at) { return std::to_string(at.row) + "," + std::to_string(at.column); }

// Everything an operation that fails must leave alone.
struct State {
  // A copy of the whole grid, so a snapshot stays as it was while the screen goes on changing.
  Grid cells;
  CursorPosition cursor;
  int foreground;
  int background;
  CellAttribute attribute;
  // Compares field by field. A test can take a snapshot, change just the fields an operation may
  // touch, and compare the rest along with them.
  friend bool operator==(const State&, const State&) = default;
};

// The values fill State in the order of its fields. Foreground and background are both int, so
// swapping them here would still build and only the colour tests would notice.
State StateOf(const console::TextScreen& screen) {
  return {screen.cells(), screen.cursor(), screen.foreground(), screen.background(), screen.attribute()};
}

// Rows 1-24 up by one, row 24 blank in `attribute`, row 25 as it was.
Grid ScrolledUp(Grid cells, CellAttribute attribute) {
  // The copy runs from the top down because each source row must be read before it is overwritten:
  // row 1 takes row 2, and only then does row 2 take row 3. Run from the bottom up, it would
  // spread row 24 over the whole area.
  for (int row = 1; row <= 23; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      cells[CellIndex(row, column)] = cells[CellIndex(row + 1, column)];
    }
  }
  // The old row 24 has already been copied to row 23, so it can be blanked now. Neither loop
  // touches row 25.
  for (int column = 1; column <= console::kColumns; ++column) cells[CellIndex(24, column)] = {' ', attribute};
  return cells;
}

// A text whose characters can be told apart: "abc...zabc...".
Text Letters(int length) {
  Text text;
  // The alphabet repeats after 26 characters, which does not divide 80, so wrapped rows start with
  // different letters. In a text of 81, the last character has index 80, and 80 % 26 = 2 makes it
  // 'c'. A length of 0 gives an empty text.
  for (int i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// 1 * 16 + 14 = 30 = 0x1E, which is what SetColour(14, 1) produces. A test that compares against
// it must have set these colours before printing or scrolling.
constexpr CellAttribute kCurrent{0x1E};  // yellow on blue, the colours the cases print in

// Each TEST_F gets a new screen and output, but the cases looped over inside one test share them.
// Every loop therefore has to restore the cells, colours and cursor it depends on before it acts.
class TextScreenTest : public ::testing::Test {
 protected:
  // Row r holds 80 times the letter 'A' + r - 1 in its own colours, so moved rows can be recognised.
  void FillRows() {
    for (int row = 1; row <= console::kRows; ++row) {
      screen_.SetColour(row % 16, row % 8);
      screen_.Locate(row, 1);
      // Without a line end the 80 characters stop at column 81 of their own row. A line end on row
      // 24 or 25 would scroll the rows filled so far. The Locate of the next pass takes the cursor
      // away from that waiting position.
      screen_.Print(console::RepeatChar(80, 'A' + row - 1), false);
    }
    // No filled row has this pair of colours (row 14, for instance, gets 14 on 6), so cells
    // printed or blanked afterwards differ from rows that were merely moved.
    screen_.SetColour(14, 1);
  }

  // Column 81 can only be reached by writing into column 80.
  void PlaceCursor(CursorPosition at) {
    // Locate refuses column 81, so the cursor goes to column 80 first and the printed "x" pushes
    // it on. That leaves an "x" in the current colours in column 80, which is why the tests copy
    // the grid only after this call.
    screen_.Locate(at.row, std::min(at.column, console::kColumns));
    if (at.column > console::kColumns) screen_.Print("x", false);
    // A failed ASSERT leaves only this helper, not the test that called it. The test goes on and
    // reports its own mismatches too.
    ASSERT_EQ(screen_.cursor(), at);
  }

  // Must stay declared before screen_, which is constructed with a reference to it. Members are
  // built in this order and destroyed in reverse.
  RecordingOutput output_;
  console::TextScreen screen_{output_};
};

struct PrintCase {
  const char* name;
  // Column 81 stands for a row whose last column has been written while the move to the next row
  // is still waiting for another character or a line end.
  CursorPosition start;
  int length;
  bool line_end;
  // Left as {} where length is 0, because the loop that builds the expected grid then never writes
  // through it.
  CursorPosition first;  // where the first character lands
  CursorPosition end;    // the cursor afterwards
};

// A text that does not fit in the rest of the row moves down whole before it wraps. From column 75
// there are 6 cells left, so 6 characters stay and end at 81, while 10 start at 6,1 and end at
// 6,11. 100 characters from 5,30 exceed the 51 cells left: 80 fill row 6 and 20 go to row 7,
// ending at 7,21. From column 1 nothing is gained by moving, so 81 characters wrap in place.
constexpr PrintCase kPrintCases[] = {
    {"80 from column 1 and a line end fill one row", {5, 1}, 80, true, {5, 1}, {6, 1}},
    {"80 from column 1 leave the cursor after the last column", {5, 1}, 80, false, {5, 1}, {5, 81}},
    {"a text after the last column starts on the next row", {5, 81}, 1, false, {6, 1}, {6, 2}},
    {"80 after the last column need one line end only", {5, 81}, 80, false, {6, 1}, {6, 81}},
    {"10 from column 75 move to the next row whole", {5, 75}, 10, false, {6, 1}, {6, 11}},
    {"6 from column 75 fit exactly", {5, 75}, 6, false, {5, 75}, {5, 81}},
    {"1 in column 80 fits", {5, 80}, 1, false, {5, 80}, {5, 81}},
    {"81 from column 1 wrap inside the text", {5, 1}, 81, false, {5, 1}, {6, 2}},
    {"161 from column 1 wrap twice", {3, 1}, 161, false, {3, 1}, {5, 2}},
    {"100 from column 30 move to the next row, then wrap", {5, 30}, 100, false, {6, 1}, {7, 21}},
    {"20 with a line end at 11,29", {11, 29}, 20, true, {11, 29}, {12, 1}},
    {"a text ending in column 80 and a line end leave no empty row", {5, 71}, 10, true, {5, 71}, {6, 1}},
    {"3 after the last column with a line end", {5, 81}, 3, true, {6, 1}, {7, 1}},
    {"empty without line end after the last column changes nothing", {5, 81}, 0, false, {}, {5, 81}},
    {"empty with a line end only ends the line", {5, 40}, 0, true, {}, {6, 1}},
    {"empty with a line end after the last column ends one line", {5, 81}, 0, true, {}, {6, 1}},
};

TEST_F(TextScreenTest, PrintPlacesTextByTheFitRule) {
  for (const PrintCase& c : kPrintCases) {
    SCOPED_TRACE(c.name);
    screen_.SetColour(7, 0);
    // Clearing in 7 on 0 gives untouched cells another attribute than the text printed later in 14
    // on 1, so a wrongly coloured cell shows up as well as a wrong character. SetColour has to
    // come first because Clear uses the current colours.
    screen_.Clear();
    PlaceCursor(c.start);
    screen_.SetColour(14, 1);
    const Text text = Letters(c.length);
    // Taken after PlaceCursor, so an "x" left in column 80 counts as existing content that Print
    // must not alter.
    Grid expected = screen_.cells();
    console::CellSet written;
    CursorPosition at = c.first;
    for (const char code : text) {
      // The wrap is applied before a character is placed, not after the last one. A text that ends
      // in column 80 thus leaves the cursor at column 81, as the table expects.
      if (at.column > console::kColumns) at = {at.row + 1, 1};
      expected[CellIndex(at.row, at.column)] = {static_cast<uint8_t>(code), kCurrent};
      written.Add(CellIndex(at.row, at.column));
      ++at.column;
    }

    screen_.Print(text, c.line_end);

    EXPECT_EQ(GridDifferences(expected, screen_.cells()), "");
    EXPECT_EQ(Describe(screen_.cursor()), Describe(c.end));
    // If the output has shown nothing, value_or supplies a default grid, so the case fails with a
    // list of differences and no empty optional is read.
    EXPECT_EQ(GridDifferences(screen_.cells(), output_.shown().value_or(Grid{})), "") << "not shown at once";
    // The output is told the written cells and no others: it compares only what it is told.
    if (!text.empty()) {
      EXPECT_TRUE(output_.last_changed() == written);
    }
  }
}

TEST_F(TextScreenTest, FullLinesWithLineEndsFillConsecutiveRows) {
  screen_.Clear();
  // Each line end arrives while the cursor waits at column 81 and must use up that waiting wrap.
  // If it counted as a second move, the 'B' row would land on row 3 with an empty row above it.
  for (int i = 0; i < 5; ++i) screen_.Print(console::RepeatChar(80, 'A' + i), true);
  for (int row = 1; row <= 6; ++row) {
    SCOPED_TRACE(row);
    // Rows 1 to 5 expect 'A' to 'E'. Row 6 must still be blank, which catches a line printed one
    // row too low.
    const uint8_t want = row <= 5 ? 'A' + row - 1 : ' ';
    EXPECT_EQ(screen_.cell(row, 1).code, want);
    EXPECT_EQ(screen_.cell(row, 80).code, want);
  }
  EXPECT_EQ(screen_.cursor(), (CursorPosition{6, 1}));
}

struct ScrollCase {
  const char* name;
  CursorPosition start;
  int length;
  bool line_end;
  bool scrolls;
  // Has a value in each case with a length above 0. The loop that reads it runs once per
  // character, so the cases without one never dereference it.
  std::optional<CursorPosition> first;  // where the first character lands, after any scroll
  CursorPosition end;
};

// Moving down from row 24 or 25 scrolls and ends on row 24; row 25 is never entered by moving
// down. Ten characters at 25,75 do not fit, so the fit rule moves them to the next row: rows 1-24
// scroll and the text occupies 24,1 to 24,10. Filling column 80 scrolls nothing yet, because the
// wrap waits for the next character.
constexpr ScrollCase kScrollCases[] = {
    {"a line end on row 24 scrolls", {24, 10}, 0, true, true, std::nullopt, {24, 1}},
    {"a line end on row 25 scrolls rows 1-24 only", {25, 10}, 0, true, true, std::nullopt, {24, 1}},
    {"a line end on row 23 only moves down", {23, 10}, 0, true, false, std::nullopt, {24, 1}},
    {"a character after the last column of row 24", {24, 81}, 1, false, true, CursorPosition{24, 1}, {24, 2}},
    {"a character after the last column of row 25", {25, 81}, 1, false, true, CursorPosition{24, 1}, {24, 2}},
    {"the fit rule on row 25", {25, 75}, 10, false, true, CursorPosition{24, 1}, {24, 11}},
    {"column 80 of row 24 scrolls nothing", {24, 80}, 1, false, false, CursorPosition{24, 80}, {24, 81}},
    {"column 80 of row 25 scrolls nothing", {25, 80}, 1, false, false, CursorPosition{25, 80}, {25, 81}},
    {"80 from column 1 of row 25 scroll nothing", {25, 1}, 80, false, false, CursorPosition{25, 1}, {25, 81}},
};

TEST_F(TextScreenTest, LineEndScrollsRowsOneToTwentyFourInTheCurrentColours) {
  for (const ScrollCase& c : kScrollCases) {
    SCOPED_TRACE(c.name);
    // Refilled for each case, since an earlier one may have scrolled the rows and printed over
    // them.
    FillRows();
    PlaceCursor(c.start);
    Grid expected = c.scrolls ? ScrolledUp(screen_.cells(), kCurrent) : screen_.cells();
    const Text text = Letters(c.length);
    for (int i = 0; i < c.length; ++i) {
      // No wrap is needed here: each text in the table fits into the row of its first cell, the
      // longest being 80 characters from column 1.
      expected[CellIndex(c.first->row, c.first->column + i)] = {static_cast<uint8_t>(text[i]), kCurrent};
    }

    screen_.Print(text, c.line_end);

    EXPECT_EQ(GridDifferences(expected, screen_.cells()), "");
    EXPECT_EQ(Describe(screen_.cursor()), Describe(c.end));
    EXPECT_EQ(GridDifferences(expected, output_.shown().value_or(Grid{})), "") << "not shown at once";
  }
}

struct LocateCase {
  int row;
  int column;
  bool accepted;
};

constexpr LocateCase kLocateCases[] = {
    {25, 1, true}, {1, 80, true},     {25, 80, true},     {13, 40, true}, {26, 1, false},
    {0, 1, false}, {1, 0, false},     {1, 81, false},     {-1, 5, false}, {5, -1, false},
    {0, 0, false}, {32767, 1, false}, {1, -32768, false},
};

TEST_F(TextScreenTest, LocateAcceptsRowsOneToTwentyFiveAndColumnsOneToEighty) {
  for (const LocateCase& c : kLocateCases) {
    SCOPED_TRACE(Describe({c.row, c.column}));
    FillRows();
    // Starting from the waiting position after column 80 checks that a refused Locate keeps even
    // that. An accepted one has to replace it.
    PlaceCursor({7, 81});
    State before = StateOf(screen_);

    // Yields the key of the error raised inside the lambda, or nothing if the call returns
    // normally, so one comparison covers both outcomes.
    const std::optional<uint16_t> key = RaisedKey([&] { screen_.Locate(c.row, c.column); });

    if (c.accepted) {
      EXPECT_EQ(key, std::nullopt);
      // The cursor is the only field an accepted call may change. For a refused one the snapshot
      // stays as taken, with the cursor at 7,81.
      before.cursor = {c.row, c.column};
    } else {
      EXPECT_EQ(key, kIllegalFunctionCallKey);
    }
    EXPECT_TRUE(StateOf(screen_) == before);
    // Repeats the cursor part of the check above in a form that prints both positions when it
    // fails.
    EXPECT_EQ(Describe(screen_.cursor()), Describe(before.cursor));
  }
}

struct ColourCase {
  int foreground;
  int background;
  std::optional<uint8_t> attribute;  // nothing: error 5
};

// Foregrounds 0-31 and backgrounds 0-15 are accepted. The attribute takes the low four bits of the
// foreground, the background modulo 8 in bits 4-6, and bit 7 for foregrounds from 16 up. For 20 on
// 12 that is 4 + 4 * 16 + 128 = 196 = 0xC4. Background 11 therefore gives the same 0x30 as 3.
constexpr ColourCase kColourCases[] = {
    {7, 0, 0x07},
    {0, 11, 0x30},
    {0, 3, 0x30},
    {16, 0, 0x80},
    {31, 15, 0xFF},
    {8, 7, 0x78},
    {6, 7, 0x76},
    {15, 8, 0x0F},
    {20, 12, 0xC4},
    {0, 0, 0x00},
    {32, 0, std::nullopt},
    {0, 16, std::nullopt},
    {-1, 0, std::nullopt},
    {0, -1, std::nullopt},
    {32767, 0, std::nullopt},
    {0, -32768, std::nullopt},
    {32, 16, std::nullopt},
};

TEST_F(TextScreenTest, SetColourStoresValuesAndDerivesTheAttribute) {
  for (const ColourCase& c : kColourCases) {
    SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background));
    FillRows();
    // This pair is not in the table, so an accepted case has to change the stored values and a
    // refused one has to leave these in place.
    screen_.SetColour(23, 9);
    PlaceCursor({4, 81});
    State before = StateOf(screen_);
    // The setup above prints and so makes calls of its own. They are dropped here so that only
    // what SetColour does is judged.
    output_.ForgetCalls();

    const std::optional<uint16_t> key = RaisedKey([&] { screen_.SetColour(c.foreground, c.background); });

    EXPECT_TRUE(output_.calls().empty()) << "a colour change alone shows nothing";
    if (!c.attribute) {
      EXPECT_EQ(key, kIllegalFunctionCallKey);
      EXPECT_TRUE(StateOf(screen_) == before);
      // The checks below read c.attribute, which is empty for a refused pair.
      continue;
    }
    EXPECT_EQ(key, std::nullopt);
    before.foreground = c.foreground;
    // The value given is stored, not the reduced one: background 11 must read back as 11 although
    // its attribute uses 3.
    before.background = c.background;
    before.attribute = CellAttribute{*c.attribute};
    EXPECT_TRUE(StateOf(screen_) == before) << "values stored unchanged, no cell recoloured";
    // The cursor waits at 4,81, so "q" wraps to 5,1, the cell read next. It shows that the new
    // attribute is used by the next output.
    screen_.Print("q", false);
    EXPECT_EQ(screen_.cell(5, 1), (ScreenCell{'q', CellAttribute{*c.attribute}}));
  }
}

TEST_F(TextScreenTest, ClearBlanksAllRowsInTheCurrentColours) {
  constexpr ColourCase kCases[] = {{0, 0, 0x00}, {7, 0, 0x07}, {20, 12, 0xC4}};
  for (const ColourCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background));
    FillRows();
    PlaceCursor({9, 81});
    // Set after the rows and the "x" have been written in other colours, so a cell that Clear
    // skips, including those in row 25, keeps a different attribute or letter.
    screen_.SetColour(c.foreground, c.background);
    Grid expected;
    expected.fill({' ', CellAttribute{*c.attribute}});

    screen_.Clear();

    EXPECT_EQ(GridDifferences(expected, screen_.cells()), "");
    EXPECT_EQ(screen_.cursor(), (CursorPosition{1, 1}));
    EXPECT_EQ(GridDifferences(expected, output_.shown().value_or(Grid{})), "");
  }
}

struct TeletypeCase {
  const char* name;
  CursorPosition start;
  const char* bytes;
  // Only characters are listed. CR and LF move the cursor without writing a cell.
  std::vector<std::pair<CursorPosition, char>> writes;
  CursorPosition end;
};

TEST_F(TextScreenTest, TeletypeKeepsEachCellsColours) {
  // In the first case "ab" fills 3,5 and 3,6, CR goes back to 3,1, LF moves down to 4,1, and "c"
  // is written there, leaving the cursor at 4,2. In the second, LF moves from 3,6 to 4,6 and keeps
  // the column.
  const TeletypeCase cases[] = {
      {"CR to column 1, LF one row down", {3, 5}, "ab\r\nc", {{{3, 5}, 'a'}, {{3, 6}, 'b'}, {{4, 1}, 'c'}}, {4, 2}},
      {"LF alone keeps the column", {3, 5}, "a\nb", {{{3, 5}, 'a'}, {{4, 6}, 'b'}}, {4, 7}},
      {"after the last column on the next row", {5, 81}, "p", {{{6, 1}, 'p'}}, {6, 2}},
      {"no fit rule: characters wrap one by one",
       {5, 79},
       "pqr",
       {{{5, 79}, 'p'}, {{5, 80}, 'q'}, {{6, 1}, 'r'}},
       {6, 2}},
  };
  for (const TeletypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    FillRows();
    PlaceCursor(c.start);
    Grid expected = screen_.cells();
    // Only the code is replaced. The attribute stays the one its row was filled with, although the
    // current colours are 14 on 1; Print would have changed both.
    for (const auto& [at, code] : c.writes) expected[CellIndex(at.row, at.column)].code = static_cast<uint8_t>(code);

    screen_.Teletype(c.bytes);

    EXPECT_EQ(GridDifferences(expected, screen_.cells()), "");
    EXPECT_EQ(Describe(screen_.cursor()), Describe(c.end));
    EXPECT_EQ(GridDifferences(screen_.cells(), output_.shown().value_or(Grid{})), "");
  }
}

TEST_F(TextScreenTest, SelectTextModeChangesNothing) {
  FillRows();
  PlaceCursor({8, 81});
  const State before = StateOf(screen_);
  output_.ForgetCalls();
  screen_.SelectTextMode();
  EXPECT_TRUE(StateOf(screen_) == before);
  EXPECT_TRUE(output_.calls().empty());
}

struct TakeoverCase {
  std::optional<CursorPosition> reported;
  CursorPosition cursor;
};

// A cursor reported on row 25 is moved to row 24 together with one scroll and keeps its column, so
// 25,7 becomes 24,7. Without a report the screen starts at 1,1.
TEST(TextScreenStartTest, TakesTheCursorFromTheConsoleAndLeavesRowTwentyFive) {
  const TakeoverCase cases[] = {
      {std::nullopt, {1, 1}},           {CursorPosition{10, 33}, {10, 33}},
      {CursorPosition{25, 7}, {24, 7}}, {CursorPosition{25, 80}, {24, 80}},
      {CursorPosition{24, 1}, {24, 1}},
  };
  for (const TakeoverCase& c : cases) {
    SCOPED_TRACE(c.reported ? Describe(*c.reported) : "no report");
    RecordingOutput output;
    const console::TextScreen screen(output, c.reported);
    EXPECT_EQ(Describe(screen.cursor()), Describe(c.cursor));
    EXPECT_EQ(screen.foreground(), 7);
    EXPECT_EQ(screen.background(), 0);
    EXPECT_EQ(screen.attribute(), CellAttribute{0x07});
    // The scroll moves what the console showed; nothing of the grid is shown before the first operation.
    const std::vector<Call> calls =
        c.reported && c.reported->row == 25 ? std::vector<Call>{Call::kScrollCells} : std::vector<Call>{};
    EXPECT_EQ(output.calls(), calls);
  }
}

// The cursor is hidden by the first Clear, Locate or Print, and only once.
TEST(TextScreenStartTest, FirstOutputHidesTheCursorOnce) {
  using Operation = void (*)(console::TextScreen&);
  const std::pair<const char*, Operation> cases[] = {
      {"Clear", [](console::TextScreen& s) { s.Clear(); }},
      {"Locate", [](console::TextScreen& s) { s.Locate(3, 3); }},
      {"Print", [](console::TextScreen& s) { s.Print("a", false); }},
  };
  for (const auto& [name, first] : cases) {
    SCOPED_TRACE(name);
    RecordingOutput output;
    console::TextScreen screen(output);
    // Counts over everything recorded since the output was created. The final count of 1 thus
    // means that the later Locate, Print and Clear added no second hide.
    const auto hides = [&output] {
      return std::count(output.calls().begin(), output.calls().end(), Call::kHideCursor);
    };
    // A colour change sends nothing to the console, so it must not hide the cursor either.
    screen.SetColour(2, 0);
    EXPECT_EQ(hides(), 0);
    first(screen);
    EXPECT_EQ(hides(), 1);
    EXPECT_TRUE(screen.cursor_hidden());
    screen.Locate(1, 1);
    screen.Print("b", true);
    screen.Clear();
    EXPECT_EQ(hides(), 1);
  }
}

TEST_F(TextScreenTest, SuspendAndReleaseShowTheCursorWhereItIsAndTouchNothing) {
  using Operation = void (console::TextScreen::*)();
  // Release runs on the screen that Suspend has already handed over, with no Resume between them,
  // and must still show the cursor.
  for (const auto& [name, operation] : {std::pair<const char*, Operation>{"Suspend", &console::TextScreen::Suspend},
                                        {"Release", &console::TextScreen::Release}}) {
    SCOPED_TRACE(name);
    FillRows();
    PlaceCursor({12, 81});
    const State before = StateOf(screen_);
    output_.ForgetCalls();
    (screen_.*operation)();
    EXPECT_TRUE(StateOf(screen_) == before);
    EXPECT_EQ(output_.calls(), std::vector<Call>{Call::kShowCursor});
    // The position is passed on as it is, column 81 included.
    EXPECT_EQ(output_.cursor_shown_at(), (CursorPosition{12, 81}));
    EXPECT_FALSE(screen_.cursor_hidden());
  }
}

// Held changes reach the output together, and before anything that needs the output to show the grid:
// a scroll moves what is shown, Suspend and Release hand the terminal over.
TEST_F(TextScreenTest, HeldChangesAreShownTogetherAndBeforeAScrollOrAHandOver) {
  struct HoldCase {
    const char* name;
    void (*act)(console::TextScreen&);
    std::vector<Call> calls;     // from the first held change on
    // Only the scroll case sets it: its "z" is itself printed while changes are held, so it
    // belongs to the cells shown before the scroll.
    std::optional<int> written;  // a cell the action writes before the show
  };
  const HoldCase cases[] = {
      {"ShowChanges", [](console::TextScreen& s) { s.ShowChanges(); }, {Call::kShowCells}, {}},
      {"a scroll",
       [](console::TextScreen& s) {
         s.Locate(24, 1);
         s.Print("z", true);
       },
       {Call::kShowCells, Call::kScrollCells},
       CellIndex(24, 1)},
      {"Suspend", [](console::TextScreen& s) { s.Suspend(); }, {Call::kShowCells, Call::kShowCursor}, {}},
      {"Release", [](console::TextScreen& s) { s.Release(); }, {Call::kShowCells, Call::kShowCursor}, {}},
  };
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingOutput output;
    console::TextScreen screen(output);
    // Done before holding starts, so the output already shows a complete grid and the later
    // comparison depends only on the held cells.
    screen.Clear();
    screen.HoldChanges();
    output.ForgetCalls();
    console::CellSet printed;
    for (int column = 1; column <= 64; ++column) {
      // Rows run from 1 to 23 (column 22 gives 23, column 23 gives 1), so the line end after each
      // character reaches row 24 at most and never scrolls. Each pass has its own column, which
      // makes the 64 cells distinct and scatters them; sending whole rows or a range would include
      // extra cells.
      screen.Locate(1 + column % 23, column);
      screen.SetColour(column % 16, 0);
      screen.Print(console::CharText(32 + column), true);
      printed.Add(CellIndex(1 + column % 23, column));
    }
    EXPECT_TRUE(output.calls().empty()) << "nothing shown while held";
    if (c.written) printed.Add(*c.written);
    c.act(screen);
    EXPECT_EQ(output.calls(), c.calls);
    // In the scroll case this still describes the show before the scroll, at the positions the
    // cells had then.
    EXPECT_TRUE(output.last_changed() == printed) << "the held cells, and no cell between them";
    ASSERT_TRUE(output.shown());
    EXPECT_EQ(GridDifferences(screen.cells(), *output.shown()), "");
  }
}

struct ResumeCase {
  std::optional<CursorPosition> reported;
  bool scrolls;
  CursorPosition cursor;
};

TEST_F(TextScreenTest, ResumeTakesTheCursorBackAndLeavesRowTwentyFive) {
  // Unlike the takeover at the start, a report on row 25 puts the cursor in column 1: 25,40
  // becomes 24,1. Without a report the position from before Suspend is kept, including the waiting
  // column 81.
  const ResumeCase cases[] = {
      {CursorPosition{12, 40}, false, {12, 40}},
      {CursorPosition{25, 40}, true, {24, 1}},
      {std::nullopt, false, {6, 81}},
  };
  for (const ResumeCase& c : cases) {
    SCOPED_TRACE(c.reported ? Describe(*c.reported) : "no report");
    FillRows();
    PlaceCursor({6, 81});
    screen_.Suspend();
    const Grid before = screen_.cells();
    // The command leaves cells of its own, which the model does not know: each row its own letter.
    Grid command_output;
    for (int index = 0; index < console::kRows * console::kColumns; ++index) {
      // The division gives the row counted from 0, so index 79 is still 'A' and index 80 starts
      // the 'B' row.
      command_output[index] = {static_cast<uint8_t>('A' + index / console::kColumns), CellAttribute{0x4F}};
    }
    output_.DrawOver(command_output);
    output_.ForgetCalls();

    screen_.Resume(c.reported);

    EXPECT_EQ(Describe(screen_.cursor()), Describe(c.cursor));
    EXPECT_EQ(GridDifferences(c.scrolls ? ScrolledUp(before, kCurrent) : before, screen_.cells()), "");
    EXPECT_EQ(screen_.foreground(), 14) << "the colours from before the command";
    EXPECT_EQ(screen_.background(), 1);
    EXPECT_TRUE(screen_.cursor_hidden());
    const std::vector<Call> calls =
        c.scrolls ? std::vector<Call>{Call::kHideCursor, Call::kScrollCells} : std::vector<Call>{Call::kHideCursor};
    EXPECT_EQ(output_.calls(), calls);
    // The scroll moves the command's rows, never the model's old ones, and the next output sends only
    // its own cell.
    Grid expected_shown = command_output;
    // The row blanked by the scroll takes the screen's current colours, not the 0x4F the other
    // rows carry.
    if (c.scrolls) expected_shown = ScrolledUp(command_output, kCurrent);
    EXPECT_EQ(GridDifferences(expected_shown, output_.shown().value_or(Grid{})), "");
    screen_.Print("r", false);
    const Grid shown_after = output_.shown().value_or(Grid{});
    int cells_sent = 0;
    // Counts the cells that differ after a single "r". If Resume or Print sent the model's old
    // rows again, far more than one cell would change.
    for (std::size_t i = 0; i < shown_after.size(); ++i) cells_sent += shown_after[i] == expected_shown[i] ? 0 : 1;
    EXPECT_EQ(cells_sent, 1);
  }
}

}  // namespace
}  // namespace tests
