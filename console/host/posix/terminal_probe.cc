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

TerminalProbe::TerminalProbe(Terminal& terminal, Keyboard& keyboard, ModeGuard& modes, const TerminalProfile& named,
                             const GlyphTable& glyphs)
    : terminal_(terminal), keyboard_(keyboard) {
  TerminalAnswers answers;
  const std::string questions = QuestionBytes(named, glyphs[kRepeatTestCode]);
  for (const std::string& reply : Ask(questions, kCursorQuestions, kAnswerPatience)) answers.Take(reply);
  profile_ = answers.ProfileFrom(named);
  start_cursor_ = answers.start_cursor();
  modes.Learn(profile_);
}

std::optional<CursorReport> TerminalProbe::AskCursor() {
  for (const std::string& bytes : Ask("\x1b[6n", 1, kCursorReportPatience)) {
    const std::optional<Reply> reply = ParseReply(bytes);
    if (reply && reply->kind == Reply::Kind::kCursorPosition) return CursorReport{reply->first, reply->second};
  }
  return std::nullopt;
}

std::vector<std::string> TerminalProbe::Ask(std::string_view questions, int cursor_reports,
                                            std::chrono::milliseconds patience) {
  if (!terminal_.input_is_terminal() || !terminal_.has_screen()) return {};
  // A terminal that takes nothing cannot answer either.
  if (!terminal_.Write(questions)) return {};
  return keyboard_.AwaitReplies(cursor_reports, patience);
}

}  // namespace console
