// Asking the terminal: the questions written and the replies read here, what they say read by the core.
#include "console/host/posix/terminal_probe.h"

#include <string>

#include "console/vt/terminal_answers.h"

namespace console {

namespace {

// The dark shade: the menu's longest runs of a character that is not ASCII.
constexpr uint8_t kRepeatTestCode = 178;
// A terminal that answers the cursor query answers at once; one that does not must not hold us.
constexpr std::chrono::milliseconds kCursorReportPatience{300};

}  // namespace

TerminalProbe::TerminalProbe(Terminal& terminal, TerminalKeyboard& keyboard, ModeGuard& modes, TerminalProfile& profile,
                             const GlyphTable& glyphs)
    : terminal_(terminal), keyboard_(keyboard) {
  TerminalAnswers answers(profile);
  const std::string questions = QuestionBytes(profile, glyphs[kRepeatTestCode]);
  for (const Reply& reply : Ask(questions, kCursorQuestions, kAnswerPatience)) answers.Take(reply);
  // The repeat tests hid the cursor and changed the pen, whatever came back.
  if (Asks()) modes.OweReset();
  profile = answers.Profile();
  start_cursor_ = answers.start_cursor();
  modes.Learn(profile);
}

std::optional<CursorReport> TerminalProbe::AskCursor() {
  for (const Reply& reply : Ask(kCursorQuestion, 1, kCursorReportPatience)) {
    if (reply.kind == Reply::Kind::kCursorPosition) return reply.cursor();
  }
  return std::nullopt;
}

std::vector<Reply> TerminalProbe::Ask(std::string_view questions, int cursor_reports,
                                      std::chrono::milliseconds patience) {
  if (!Asks()) return {};
  // Only answers to these questions count: a report typed ahead is gone before they go out.
  keyboard_.FlushTypeAhead();
  // A terminal that takes nothing cannot answer either.
  if (!terminal_.Write(questions)) return {};
  return keyboard_.AwaitReplies(cursor_reports, patience);
}

}  // namespace console
