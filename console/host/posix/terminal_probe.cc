// Asking the terminal: the questions written and the replies read here, what they say read by the core.
#include "console/host/posix/terminal_probe.h"

#include <algorithm>
#include <string>

#include "console/vt/terminal_answers.h"

namespace console {

namespace {

// The dark shade: the menu's longest runs of a character that is not ASCII.
constexpr uint8_t kRepeatTestCode = 178;
// A terminal that answers the cursor query answers at once; one that does not must not hold us.
constexpr std::chrono::milliseconds kCursorReportPatience{300};
// For a terminal that once let the patience run out: its answer is taken if it is already in.
constexpr std::chrono::milliseconds kNoPatience{0};

}  // namespace

TerminalProbe::TerminalProbe(Terminal& terminal, TerminalKeyboard& keyboard, TerminalSession& session, ModeGuard& modes,
                             TerminalProfile& profile, const GlyphTable& glyphs)
    : terminal_(terminal), keyboard_(keyboard), session_(session) {
  TerminalAnswers answers(profile);
  const std::string questions = QuestionBytes(profile, glyphs[kRepeatTestCode]);
  // The repeat tests hide the cursor and change the pen.
  const TerminalSession::QuestionEffects effects{.changes_pen = true, .sets_palette = QuestionsSetPalette(profile)};
  for (const Reply& reply : Ask(questions, kCursorQuestions, kAnswerPatience, effects)) answers.Take(reply);
  profile = answers.Profile();
  start_cursor_ = answers.start_cursor();
  modes.Learn(profile);
}

std::optional<CursorReport> TerminalProbe::AskCursor() {
  const auto patience = answers_in_time_ ? kCursorReportPatience : kNoPatience;
  for (const Reply& reply : Ask(kCursorQuestion, 1, patience, {})) {
    if (reply.kind == Reply::Kind::kCursorPosition) return reply.cursor();
  }
  return std::nullopt;
}

std::vector<Reply> TerminalProbe::Ask(std::string_view questions, int cursor_reports,
                                      std::chrono::milliseconds patience, TerminalSession::QuestionEffects effects) {
  if (!Asks()) return {};
  // Only answers to these questions count: a report typed ahead is gone before they go out.
  keyboard_.FlushTypeAhead();
  // A terminal that takes nothing cannot answer either.
  if (!session_.Ask(questions, effects)) return {};
  std::vector<Reply> replies = keyboard_.AwaitReplies(cursor_reports, patience);
  const auto reports = std::count_if(replies.begin(), replies.end(),
                                     [](const Reply& reply) { return reply.kind == Reply::Kind::kCursorPosition; });
  // Waiting once is the most a run spends on a terminal that does not answer (a serial line, some SSH
  // paths): later questions still go out, but nothing waits for their answers.
  if (reports < cursor_reports) answers_in_time_ = false;
  return replies;
}

}  // namespace console
