// Asking the terminal: the questions written and the replies read here, what they say read by the core.
#include "console/host/posix/terminal_probe.h"

#include <string>

#include "console/vt/terminal_answers.h"

namespace console {

namespace {

// The dark shade: the menu's longest runs of a character that is not ASCII.
constexpr uint8_t kRepeatTestCode = 178;

}  // namespace

TerminalProbe::TerminalProbe(Keyboard& keyboard, ModeGuard& modes, const TerminalProfile& named,
                             const GlyphTable& glyphs) {
  TerminalAnswers answers;
  const std::string questions = QuestionBytes(named, glyphs[kRepeatTestCode]);
  for (const std::string& reply : keyboard.Ask(questions, kCursorQuestions, kAnswerPatience)) answers.Take(reply);
  profile_ = answers.ProfileFrom(named);
  start_cursor_ = answers.start_cursor();
  modes.Learn(profile_);
}

}  // namespace console
