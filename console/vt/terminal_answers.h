// The questions the console asks the terminal at start, and what the terminal's answers say: what it
// does beats what its TERM claims, and TERM decides only where the terminal did not answer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/vt/key_decoder.h"
#include "console/vt/terminal_modes.h"
#include "console/vt/terminal_profile.h"

namespace console {

// One reply of a terminal, by its form.
struct Reply {
  enum class Kind {
    kCursorPosition,    // CSI row ; column R (or CSI ? row ; column ; page R)
    kDeviceAttributes,  // CSI ? class ; features … c
    kKeyboardFlags,     // CSI ? flags u (the kitty keyboard protocol)
    kModeReport,        // CSI ? mode ; value $ y
    kPaletteEntry,      // OSC 4 ; slot ; rgb:r/g/b, ended by BEL or ST
  };
  Kind kind;
  int first = 0;   // the row, the class, the flags, the mode, the slot
  int second = 0;  // the column, the mode's value
  Rgb colour{};

  friend bool operator==(const Reply&, const Reply&) = default;
};

// A reply's bytes as one of the forms above; nullopt for any other reply or a malformed one.
std::optional<Reply> ParseReply(std::string_view bytes);

// The questions, for one write before anything is drawn. They end with cursor reports, which every
// terminal answers in order after the rest: the last one's answer means that whatever was not answered
// before it is not there. `glyph` is the paint's form of a character that is not ASCII.
std::string QuestionBytes(const TerminalProfile& named, std::string_view glyph);
// How many cursor reports the questions ask for.
inline constexpr int kCursorQuestions = 3;

class TerminalAnswers {
 public:
  // One reply that came for the questions, in the order they came; any other is ignored.
  void Take(std::string_view bytes);
  // The last question was answered.
  bool complete() const { return cursor_reports_.size() == kCursorQuestions; }
  // Where the cursor was before the questions moved it, if the terminal said.
  std::optional<CursorReport> start_cursor() const;
  // `named` (what TERM says) with what the terminal answered; `named` itself where it did not answer
  // the last question in time.
  TerminalProfile ProfileFrom(const TerminalProfile& named) const;

 private:
  std::vector<CursorReport> cursor_reports_;
  std::optional<int> keyboard_flags_;
  std::optional<int> synchronized_output_mode_;
  std::optional<Rgb> palette_entry_;
  bool cube_answered_ = false;
};

}  // namespace console
