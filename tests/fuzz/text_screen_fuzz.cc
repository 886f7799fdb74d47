// Fuzz target: any sequence of screen-model operations with any arguments, against the model's invariants.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "console/run_error.h"
#include "console/screen_cell.h"
#include "console/text_screen.h"
#include "tests/fuzz/fuzz_check.h"

namespace tests {

namespace {

using console::CellAttribute;
using console::CursorPosition;
using console::Grid;
using console::kColumns;
using console::kRows;
using console::ScreenCell;
using console::TextScreen;

// More than two rows of 80 columns, so a text can run past the right edge from any starting
// column.
constexpr std::size_t kMaxTextBytes = 200;

// Mostly near the valid ranges, where the checks have their edges; now and then any int at all.
int Argument(FuzzedDataProvider& data) {
  // Once the input is used up, the provider returns false here and the lower bound below, so an
  // argument drawn too late is -2.
  if (data.ConsumeBool()) return data.ConsumeIntegral<int>();
  // The range overshoots each checked limit on both sides: colours 0-31 and 0-15, rows 1-25,
  // columns 1-80.
  return data.ConsumeIntegralInRange<int>(-2, 90);
}

// Keeps what the terminal would show, cell by cell, from the changes it is told about.
class RecordingOutput : public console::ScreenOutput {
 public:
  explicit RecordingOutput(FuzzedDataProvider& data) : data_(data) {}

  // Copies only the cells named in the changed set. A cell that the model alters without naming it
  // stays stale in shown_, and the grid comparison at the end of Session::Step then fails.
  void ShowCells(const Grid& cells, const console::CellSet& changed) override {
    ++calls_;
    changed.ForEach([&](int index) { shown_[index] = cells[index]; });
  }
  void ShowCursor(const console::Grid&, CursorPosition) override { ++calls_; }
  void HideCursor() override { ++calls_; }
  // Any position a terminal might report, also none and nonsense.
  std::optional<CursorPosition> ReportedCursor() {
    if (data_.ConsumeBool()) return std::nullopt;
    const int row = Argument(data_);
    return CursorPosition{row, Argument(data_)};
  }

  // After a command the terminal shows what the command left; the next paint redraws it all.
  void Forget(const Grid& cells) { shown_ = cells; }
  const Grid& shown() const { return shown_; }
  int calls() const { return calls_; }

 private:
  FuzzedDataProvider& data_;
  Grid shown_{};
  // Counts cell paints and cursor calls alike; as part of a Snapshot it exposes an operation that
  // reached the output although it should have done nothing.
  int calls_ = 0;
};

using Row = std::array<ScreenCell, kColumns>;

// Returns a copy, so the row taken before an operation can still be compared after it.
Row BottomRow(const TextScreen& screen) {
  Row row;
  std::copy_n(screen.cells().begin() + console::CellIndex(kRows, 1), kColumns, row.begin());
  return row;
}

// Row 25 never scrolls: only characters written while the cursor is in it change it.
Row BottomRowAfterPrint(Row row, CursorPosition at, const std::string& text, CellAttribute attribute) {
  if (at.row != kRows) return row;
  // A text that does not fit leaves the row before its first character.
  const int room = kColumns + 1 - at.column;
  // Room is 81 minus the column: at column 78 three characters fit, so a text of five leaves row
  // 25 as it was. From column 1 a text of any length starts in place. At column 81 the room is 0
  // and only an empty text passes, which writes nothing.
  if (static_cast<int>(text.size()) > room && at.column != 1) return row;
  for (int column = at.column; const char c : text) {
    // Reached by a text longer than 80 that started in column 1: its first 80 characters are
    // expected in row 25, the rest are not.
    if (column > kColumns) break;
    row[column - 1] = ScreenCell{static_cast<uint8_t>(c), attribute};
    ++column;
  }
  return row;
}

Row BottomRowAfterTeletype(Row row, CursorPosition at, const std::string& bytes) {
  if (at.row != kRows) return row;
  int column = at.column;
  for (const char c : bytes) {
    // Tested before the column limit, so a CR at column 81 still returns to column 1 and later
    // bytes overwrite the row: "ab", CR, "c" from column 1 leaves "cb".
    if (c == '\r') {
      column = 1;
      continue;
    }
    // A line feed or an 81st character ends the writing in row 25, so no later byte is expected to
    // change it.
    if (c == '\n' || column > kColumns) break;
    // Only the code is replaced; the cell keeps the attribute it had, unlike in Print, which sets
    // both.
    row[column - 1].code = static_cast<uint8_t>(c);
    ++column;
  }
  return row;
}

// Byte-wise: a cell-by-cell compare of two grids after every step would take most of the run time.
bool SameCells(const Grid& a, const Grid& b) {
  // memcmp would also compare padding bytes, which may differ between equal cells; this stops the
  // build if ScreenCell ever gets any.
  static_assert(std::has_unique_object_representations_v<ScreenCell>);
  return std::memcmp(a.data(), b.data(), sizeof(Grid)) == 0;
}

// Everything an operation that raises an error must leave as it was.
struct Snapshot {
  Grid cells;
  CursorPosition cursor;
  int foreground;
  int background;
  CellAttribute attribute;
  bool cursor_hidden;
  // Makes even a repaint of identical content count as a change.
  int output_calls;

  bool operator==(const Snapshot& other) const {
    return SameCells(cells, other.cells) && cursor == other.cursor && foreground == other.foreground &&
           background == other.background && attribute == other.attribute && cursor_hidden == other.cursor_hidden &&
           output_calls == other.output_calls;
  }
};

Snapshot Take(const TextScreen& screen, const RecordingOutput& output) {
  return {screen.cells(),     screen.cursor(),        screen.foreground(), screen.background(),
          screen.attribute(), screen.cursor_hidden(), output.calls()};
}

// Foreground 20 on background 9 gives 0x94: blink 0x80 because 20 is at least 16, background 9 & 7
// = 1 in bits 4-6, foreground 20 & 15 = 4 in the low bits.
CellAttribute AttributeOf(int foreground, int background) {
  const int blink = foreground >= 16 ? 0x80 : 0;
  return CellAttribute{static_cast<uint8_t>(((background & 7) << 4) | (foreground & 15) | blink)};
}

enum class Operation { kSetColour, kLocate, kClear, kPrint, kTeletype, kSelectTextMode, kSuspend, kResume, kRelease };
// Upper bound for drawing an operation; it must name the last enumerator, or those after it are
// not drawn.
constexpr int kLastOperation = static_cast<int>(Operation::kRelease);

// Drives one TextScreen against a RecordingOutput, with both taking their choices from the same
// provider. Each step compares the model with a snapshot from before the operation, with a
// separately computed row 25 and with the cells the output was told about.
class Session {
 public:
  explicit Session(FuzzedDataProvider& data) : data_(data), output_(data), screen_(output_, output_.ReportedCursor()) {
    // Starts the recording from the model's initial cells, so the first step's comparison covers
    // only that step's changes.
    output_.Forget(screen_.cells());
    CheckCursor();
  }

  void Step() {
    const Snapshot before = Take(screen_, output_);
    const Row bottom = BottomRow(screen_);
    // Starts as "unchanged", which holds for refused calls and for operations that write no cell;
    // Print and Teletype replace it, Clear drops it.
    std::optional<Row> expected_bottom = bottom;
    bool output_may_lag = false;
    const auto operation = static_cast<Operation>(data_.ConsumeIntegralInRange(0, kLastOperation));
    switch (operation) {
      case Operation::kSetColour: {
        const int foreground = Argument(data_);
        const int background = Argument(data_);
        const bool valid = foreground >= 0 && foreground <= 31 && background >= 0 && background <= 15;
        if (!Refused(
                before, [&] { screen_.SetColour(foreground, background); }, valid)) {
          Require(screen_.foreground() == foreground && screen_.background() == background, "colours stored");
          Require(screen_.attribute() == AttributeOf(foreground, background), "attribute derived from the colours");
        }
        break;
      }
      case Operation::kLocate: {
        const int row = Argument(data_);
        const int column = Argument(data_);
        const bool valid = row >= 1 && row <= kRows && column >= 1 && column <= kColumns;
        if (!Refused(
                before, [&] { screen_.Locate(row, column); }, valid)) {
          Require(screen_.cursor() == CursorPosition{row, column}, "Locate moves the cursor there");
        }
        break;
      }
      case Operation::kClear:
        screen_.Clear();
        // Clear rewrites the whole row, so the cells are checked here against the current
        // attribute instead.
        expected_bottom.reset();
        for (int column = 1; column <= kColumns; ++column) {
          Require(screen_.cell(kRows, column) == ScreenCell{' ', screen_.attribute()}, "Clear blanks row 25");
        }
        break;
      case Operation::kPrint: {
        const std::string text =
            data_.ConsumeBytesAsString(data_.ConsumeIntegralInRange<std::size_t>(0, kMaxTextBytes));
        // Not passed to the prediction: with or without a line end, row 25 must come out the same.
        const bool line_end = data_.ConsumeBool();
        // Uses the cursor and attribute from the snapshot, since Print moves the cursor.
        expected_bottom = BottomRowAfterPrint(bottom, before.cursor, text, before.attribute);
        screen_.Print(text, line_end);
        break;
      }
      case Operation::kTeletype: {
        const std::string bytes =
            data_.ConsumeBytesAsString(data_.ConsumeIntegralInRange<std::size_t>(0, kMaxTextBytes));
        expected_bottom = BottomRowAfterTeletype(bottom, before.cursor, bytes);
        screen_.Teletype(bytes);
        break;
      }
      case Operation::kSelectTextMode:
        screen_.SelectTextMode();
        Require(Take(screen_, output_) == before, "SelectTextMode in text mode changes nothing");
        break;
      case Operation::kSuspend:
      case Operation::kRelease:
        if (operation == Operation::kSuspend) {
          screen_.Suspend();
        } else {
          screen_.Release();
        }
        Require(SameCells(screen_.cells(), before.cells) && screen_.cursor() == before.cursor, "cells and cursor kept");
        Require(!screen_.cursor_hidden(), "the cursor is shown");
        break;
      case Operation::kResume:
        // The reported position may be missing or far out of range; CheckCursor below still
        // demands a cursor within limits.
        screen_.Resume(output_.ReportedCursor());
        Require(screen_.cursor_hidden(), "the cursor is hidden again");
        output_may_lag = true;
        break;
    }
    CheckCursor();
    if (expected_bottom) Require(BottomRow(screen_) == *expected_bottom, "row 25 changes only where it is written");
    if (output_may_lag) {
      // Resume may leave the output behind the model, so the recording is brought level here and
      // later steps compare from that state.
      output_.Forget(screen_.cells());
    } else {
      Require(SameCells(output_.shown(), screen_.cells()), "every change is shown before the operation returns");
    }
  }

 private:
  // Runs an operation that checks its arguments; true when it refused them with error 5 and changed nothing.
  template <typename Call>
  bool Refused(const Snapshot& before, Call call, bool valid) {
    // Only FatalError counts as a refusal; any other exception leaves the fuzz target and is
    // reported as a crash.
    try {
      call();
    } catch (const console::FatalError& error) {
      Require(!valid, "only arguments out of range are refused");
      Require(error.key() == console::kNumberedGroup + 5, "refused with error 5");
      Require(Take(screen_, output_) == before, "a refused operation changes nothing");
      return true;
    }
    Require(valid, "arguments out of range are refused");
    return false;
  }

  void CheckCursor() const {
    const CursorPosition at = screen_.cursor();
    Require(at.row >= 1 && at.row <= kRows, "cursor row 1-25");
    // Column 81 is the place after a character written in column 80. Locate refuses it as an
    // argument, so the row predictions above have to handle it as a starting point.
    Require(at.column >= 1 && at.column <= kColumns + 1, "cursor column 1-81");
  }

  FuzzedDataProvider& data_;
  // Must stay declared before screen_: members are initialised in this order, and the screen's
  // constructor receives the output and a cursor position drawn through it.
  RecordingOutput output_;
  TextScreen screen_;
};

}  // namespace

}  // namespace tests

// The constructor draws the reported cursor first, then steps run until the bytes are gone. Each
// step consumes at least one byte to pick its operation, so the loop ends; empty input still
// checks the newly built screen.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  tests::Session session(provider);
  while (provider.remaining_bytes() > 0) session.Step();
  return 0;
}
