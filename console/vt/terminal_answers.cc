// The questions at start, and what the replies to them say.
#include "console/vt/terminal_answers.h"

namespace console {

namespace {

constexpr std::string_view kKeyboardFlagsQuestion = "\x1b[?u";
constexpr int kSynchronizedOutputMode = 2026;
constexpr std::string_view kSynchronizedOutputQuestion = "\x1b[?2026$p";
// ANSI 3 is the PC's brown, the entry a theme changes most (to a yellow).
constexpr int kPaletteSlot = 3;
constexpr std::string_view kPaletteQuestion = "\x1b]4;3;?\x1b\\";
// An entry of the 256-colour cube (the brown nearest the PC's): answered, the terminal has the cube.
constexpr int kCubeSlot = 130;
constexpr std::string_view kCubeQuestion = "\x1b]4;130;?\x1b\\";
// Written where the first paint draws over them. Not on row 1: a report of row 1 that comes after we
// stopped waiting would read as a function key (CSI 1;5R is Ctrl+F3).
constexpr std::string_view kRepeatPlace = "\x1b[2H";
constexpr int kRepeatRow = 2;
constexpr int kRepeatCount = 3;
constexpr std::string_view kRepeat = "\x1b[3b";
// Black on black: the cells of the tests show nothing before the paint covers them.
constexpr std::string_view kRepeatPen = "\x1b[0;30;40m";

// Which palette questions go out. Where TERM names a palette that OSC 4 sets, the set with the question
// (and the cube's): whether a set takes shows only after one. Where it names none, the question alone:
// a terminal that answers it knows OSC 4 whatever its name. None on the Linux console, which has its own
// sequence, nor to a multiplexer, which keeps palettes to itself, nor where TERM names more colours.
enum class PaletteQuestions { kNone, kAsk, kSetAndAsk };

PaletteQuestions PaletteQuestionsFor(const TerminalProfile& named) {
  if (named.palette == PaletteControl::kOsc4) return PaletteQuestions::kSetAndAsk;
  const bool multiplexer = named.family == TerminalFamily::kTmux || named.family == TerminalFamily::kScreen;
  if (named.palette != PaletteControl::kNone || named.colours != ColourDepth::kAnsi16 || multiplexer) {
    return PaletteQuestions::kNone;
  }
  return PaletteQuestions::kAsk;
}

// Set and reset are the values that say the terminal knows the mode and may switch it.
bool Switchable(int mode_value) { return mode_value == 1 || mode_value == 2; }

}  // namespace

std::string QuestionBytes(const TerminalProfile& named, std::string_view glyph) {
  std::string out(kCursorQuestion);
  out += kKeyboardFlagsQuestion;
  out += kSynchronizedOutputQuestion;
  // The reset undoes it even where the answers change nothing else.
  switch (PaletteQuestionsFor(named)) {
    case PaletteQuestions::kSetAndAsk:
      out += Osc4(VgaPalette());
      out += kPaletteQuestion;
      out += kCubeQuestion;
      break;
    case PaletteQuestions::kAsk:
      out += kPaletteQuestion;
      break;
    case PaletteQuestions::kNone:
      break;
  }
  out += HideCursorBytes(named);
  out += kRepeatPen;
  out += kRepeatPlace;
  out += ' ';
  out += kRepeat;
  out += kCursorQuestion;
  out += glyph;
  out += kRepeat;
  out += kCursorQuestion;
  return out;
}

bool QuestionsSetPalette(const TerminalProfile& named) {
  return PaletteQuestionsFor(named) == PaletteQuestions::kSetAndAsk;
}

TerminalAnswers::TerminalAnswers(const TerminalProfile& named) : named_(named) {}

void TerminalAnswers::Take(const Reply& reply) {
  const PaletteQuestions palette_questions = PaletteQuestionsFor(named_);
  switch (reply.kind) {
    case Reply::Kind::kCursorPosition:
      if (!complete()) cursor_reports_.push_back(reply.cursor());
      return;
    case Reply::Kind::kKeyboardFlags:
      keyboard_flags_ = reply.first;
      return;
    case Reply::Kind::kModeReport:
      if (reply.first == kSynchronizedOutputMode) synchronized_output_mode_ = reply.second;
      return;
    case Reply::Kind::kPaletteEntry:
      if (palette_questions == PaletteQuestions::kNone) return;
      if (reply.first == kPaletteSlot) palette_entry_ = reply.colour;
      if (reply.first == kCubeSlot && palette_questions == PaletteQuestions::kSetAndAsk) cube_answered_ = true;
      return;
    case Reply::Kind::kDeviceAttributes:
      return;
  }
}

std::optional<CursorReport> TerminalAnswers::start_cursor() const {
  if (cursor_reports_.empty()) return std::nullopt;
  return cursor_reports_.front();
}

TerminalProfile TerminalAnswers::Profile() const {
  if (!complete()) return named_;
  TerminalProfile profile = named_;
  // The cursor moves one column per cell shown: one for the character, kRepeatCount for its repeats.
  const CursorReport after_blank = cursor_reports_[1];
  const CursorReport after_glyph = cursor_reports_[2];
  const bool blank_repeated = after_blank == CursorReport{kRepeatRow, 2 + kRepeatCount};
  const bool glyph_repeated = after_glyph == CursorReport{after_blank.row, after_blank.column + 1 + kRepeatCount};
  profile.repeats = !blank_repeated ? Repeats::kNone : glyph_repeated ? Repeats::kAll : Repeats::kAsciiOnly;
  profile.kitty_keyboard = keyboard_flags_.has_value();
  profile.synchronized_output = synchronized_output_mode_ && Switchable(*synchronized_output_mode_);
  // Where the set did not take (or only in part: some terminals take the first entry of a sequence
  // only), the cube's colours are the PC's if the terminal has them; else its own 16 stay. The set and
  // the reset go out as before, so that whatever part of the set took is put back.
  if (palette_entry_ && *palette_entry_ != VgaPalette()[kPaletteSlot] && cube_answered_) {
    profile.colours = ColourDepth::kCube256;
  }
  // A terminal that answers the question knows OSC 4, whatever TERM calls it: the set-up sets the PC's
  // colours and the reset puts its own back.
  if (palette_entry_ && PaletteQuestionsFor(named_) == PaletteQuestions::kAsk) profile.palette = PaletteControl::kOsc4;
  return profile;
}

}  // namespace console
