// The questions the console asks the terminal at start, and what the terminal's answers say: what it
// does beats what its TERM claims, and TERM decides only where the terminal did not answer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/vt/terminal_modes.h"
#include "console/vt/terminal_profile.h"
#include "console/vt/terminal_replies.h"

namespace console {

// Where the cursor is: answered by a cursor report.
inline constexpr std::string_view kCursorQuestion = "\x1b[6n";

// The questions, for one write before anything is drawn. They end with cursor reports, which every
// terminal answers in order after the rest: the last one's answer means that whatever was not answered
// before it is not there. `glyph` is the paint's form of a character that is not ASCII. The repeat tests
// are written black on black with the cursor hidden, where the first paint covers them; the pen and the
// cursor are the terminal's again only with the reset.
std::string QuestionBytes(const TerminalProfile& named, std::string_view glyph);
// Whether the questions set the PC palette (to ask whether it took), so that the set-up need not.
bool QuestionsSetPalette(const TerminalProfile& named);
// How many cursor reports the questions ask for.
inline constexpr int kCursorQuestions = 3;

// What the replies to the questions that `named` asks say.
class TerminalAnswers {
 public:
  explicit TerminalAnswers(const TerminalProfile& named);
  // One reply that came for the questions, in the order they came; a reply to a question not asked is
  // ignored.
  void Take(const Reply& reply);
  // The last question was answered.
  bool complete() const { return cursor_reports_.size() == kCursorQuestions; }
  // Where the cursor was before the questions moved it, if the terminal said.
  std::optional<CursorReport> start_cursor() const;
  // The named profile (what TERM says) with what the terminal answered; the named one itself where it
  // did not answer the last question in time.
  TerminalProfile Profile() const;

 private:
  TerminalProfile named_;
  std::vector<CursorReport> cursor_reports_;
  std::optional<int> keyboard_flags_;
  std::optional<int> synchronized_output_mode_;
  std::optional<Rgb> palette_entry_;
  bool cube_answered_ = false;
};

}  // namespace console
