// The questions to the terminal: those at start, asked once before anything is drawn (what it answers
// decides what is sent to it, and its TERM only what it did not answer), and where its cursor is.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/host/host_only.h"
#include "console/host/posix/mode_guard.h"
#include "console/host/posix/terminal.h"
#include "console/host/posix/terminal_keyboard.h"
#include "console/vt/glyph_table.h"
#include "console/vt/key_decoder.h"
#include "console/vt/terminal_profile.h"
#include "console/vt/terminal_session.h"

namespace console {

class TerminalProbe {
 public:
  // A terminal that answers does so at once; one that answers nothing costs this once, and its TERM
  // decides.
  static constexpr std::chrono::milliseconds kAnswerPatience{300};

  // Asks through `session`, where the console is a terminal: `profile`, what TERM says, becomes what the
  // terminal answered, and `modes` learns it.
  TerminalProbe(Terminal& terminal, TerminalKeyboard& keyboard, TerminalSession& session, ModeGuard& modes,
                TerminalProfile& profile, const GlyphTable& glyphs);

  // Where the cursor was at start, if the terminal said.
  std::optional<CursorReport> start_cursor() const { return start_cursor_; }
  // Where the terminal's cursor is now, if it tells.
  std::optional<CursorReport> AskCursor();

 private:
  // Discards what was typed before, writes the questions and returns the replies
  // (TerminalKeyboard::AwaitReplies); none where input and output are not both the terminal.
  bool Asks() const { return terminal_.input_is_terminal() && terminal_.has_screen(); }
  // Waits at most `patience` for the answers, and not at all once a terminal let it run out before.
  std::vector<Reply> Ask(std::string_view questions, int cursor_reports, std::chrono::milliseconds patience,
                         TerminalSession::QuestionEffects effects);

  Terminal& terminal_;
  TerminalKeyboard& keyboard_;
  TerminalSession& session_;
  std::optional<CursorReport> start_cursor_;
  bool answers_in_time_ = true;  // every question so far was answered before its patience ran out
};

}  // namespace console
