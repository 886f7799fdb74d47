// The end screen as a user sees it in the pseudo-terminal: the cells in terms both the model and
// libvterm give, the model's own passes on the frozen clock, and that clock.
#ifndef TESTS_E2E_ENDSCREEN_SESSION_H_
#define TESTS_E2E_ENDSCREEN_SESSION_H_

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/screen_cell.h"
#include "console/text_screen.h"
#include "endscreen/clock_reading.h"
#include "endscreen/end_screen.h"
#include "endscreen/pass_loop.h"
#include "endscreen/random_generator.h"
#include "tests/e2e/pty_harness.h"

namespace tests::endscreen_session {

// A reading that never changes brings the generator's state back after this many passes.
constexpr int kCycle = 64;

// What one cell shows, in the terms both the model and libvterm can give.
struct Shown {
  char32_t glyph = U' ';
  int fg = -1;
  int bg = -1;
  bool blink = false;
  friend bool operator==(const Shown&, const Shown&) = default;
};

using ShownScreen = std::array<Shown, console::kRows * console::kColumns>;

inline std::ostream& operator<<(std::ostream& out, const Shown& cell) {
  return out << "U+" << std::hex << static_cast<uint32_t>(cell.glyph) << std::dec << " fg " << cell.fg << " bg "
             << cell.bg << (cell.blink ? " blink" : "");
}

inline Shown CellShown(const CellView& cell) { return {cell.glyph, cell.fg, cell.bg, cell.blink}; }

// The screen's top left 80x25 cells, each read by `read`.
using CellReader = Shown (*)(const CellView&);
inline ShownScreen FromVterm(const VtermScreen& screen, CellReader read = CellShown) {
  ShownScreen shown;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      shown[console::CellIndex(row, column)] = read(screen.Cell(row, column));
    }
  }
  return shown;
}

inline ShownScreen FromModel(const console::Grid& cells) {
  ShownScreen shown;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const console::CellAttribute attribute = cells[i].attribute;
    shown[i] = {console::kCp437ToUnicode[cells[i].code], attribute.foreground(), attribute.background(),
                attribute.blink()};
  }
  return shown;
}

inline int WrittenCells(const ShownScreen& screen) {
  int count = 0;
  for (const Shown& cell : screen) count += cell.glyph != U' ' ? 1 : 0;
  return count;
}

// "row,column: expected / shown" for the first few cells that differ.
inline std::string Differences(const ShownScreen& expected, const ShownScreen& shown) {
  testing::Message out;
  int count = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == shown[i] || ++count > 8) continue;
    out << (i / console::kColumns + 1) << "," << (i % console::kColumns + 1) << ": " << expected[i] << " / " << shown[i]
        << "\n";
  }
  if (count > 8) out << "... " << (count - 8) << " more\n";
  return out.GetString();
}

class NoOutput : public console::ScreenOutput {
 public:
  void ShowCells(const console::Grid&, const console::CellSet&) override {}
  void ShowCursor(const console::Grid&, console::CursorPosition) override {}
  void HideCursor() override {}
};

// The end screen's own passes on the frozen reading, without a terminal.
class FrozenModel {
 public:
  FrozenModel() { endscreen::StartEndScreen(screen_); }

  endscreen::PassResult Pass() {
    return endscreen::RunPass(
        screen_, generator_, endscreen::ReseedFold(endscreen::ClockReading(endscreen::HundredthsSinceMidnight(kNoon))));
  }
  ShownScreen Shows() const { return FromModel(screen_.cells()); }

  // The screen after one whole cycle, where the program stops and waits for the clock.
  static ShownScreen AfterCycle() {
    FrozenModel model;
    for (int pass = 0; pass < kCycle; ++pass) model.Pass();
    return model.Shows();
  }

 private:
  static constexpr endscreen::TimeOfDay kNoon{12, 0, 0, 0};

  NoOutput output_;
  console::TextScreen screen_{output_};
  endscreen::RandomGenerator generator_;
};

// Debian's libfaketime; the multiarch directory depends on the machine.
inline std::optional<std::string> FindLibfaketime() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", error)) {
    const std::filesystem::path candidate = entry.path() / "faketime" / "libfaketime.so.1";
    if (std::filesystem::exists(candidate, error)) return candidate.string();
  }
  return std::nullopt;
}

// The clock stopped at 12:00:00.00 of the worked example: the environment's additions, or nullopt
// (and a failure) without libfaketime. The absolute form (no '@') stops the clock; the monotonic clock
// stays real for time-outs. TZ=UTC makes it the local time of day as well.
inline std::optional<std::vector<std::string>> FrozenClock() {
  const std::optional<std::string> library = FindLibfaketime();
  if (!library) {
    ADD_FAILURE() << "libfaketime.so.1 not found under /usr/lib/*/faketime: install the Debian package faketime";
    return std::nullopt;
  }
  return std::vector<std::string>{"TZ=UTC", "LD_PRELOAD=" + *library, "FAKETIME=2026-12-22 12:00:00",
                                  "FAKETIME_NO_CACHE=1", "FAKETIME_DONT_FAKE_MONOTONIC=1"};
}

}  // namespace tests::endscreen_session

#endif  // TESTS_E2E_ENDSCREEN_SESSION_H_
