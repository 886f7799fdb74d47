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

TerminalProbe::TerminalProbe(Terminal& terminal, TerminalKeyboard& keyboard, TerminalSession& session, ModeGuard& modes,
                             TerminalProfile& profile, const GlyphTable& glyphs)
    : terminal_(terminal), keyboard_(keyboard), session_(session) {
  TerminalAnswers answers(profile);
  const std::string questions = QuestionBytes(profile, glyphs[kRepeatTestCode]);
  // The repeat tests hide the cursor and change the pen.
  for (const Reply& reply : Ask(questions, kCursorQuestions, kAnswerPatience, true)) answers.Take(reply);
  profile = answers.Profile();
  start_cursor_ = answers.start_cursor();
  modes.Learn(profile);
}

std::optional<CursorReport> TerminalProbe::AskCursor() {
  for (const Reply& reply : Ask(kCursorQuestion, 1, kCursorReportPatience, false)) {
    if (reply.kind == Reply::Kind::kCursorPosition) return reply.cursor();
  }
  return std::nullopt;
}

std::vector<Reply> TerminalProbe::Ask(std::string_view questions, int cursor_reports,
                                      std::chrono::milliseconds patience, bool changes_pen) {
  if (!Asks()) return {};
  // Only answers to these questions count: a report typed ahead is gone before they go out.
  keyboard_.FlushTypeAhead();
  // A terminal that takes nothing cannot answer either.
  if (!session_.Ask(questions, changes_pen)) return {};
  return keyboard_.AwaitReplies(cursor_reports, patience);
}

}  // namespace console
