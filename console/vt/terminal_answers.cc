// Reading a terminal's replies by their form, and what the replies to our questions say.
#include "console/vt/terminal_answers.h"

#include <algorithm>
#include <array>

namespace console {

namespace {

// A reply of the form CSI [marker] numbers final.
struct CsiReplyForm {
  char marker;  // '?' or none
  std::string_view final_bytes;
  Reply::Kind kind;
  std::size_t fewest_numbers;
  std::size_t most_numbers;
};

// xterm's device attributes carry a dozen features.
constexpr std::size_t kMostNumbers = 32;

constexpr std::array kCsiReplyForms = std::to_array<CsiReplyForm>({
    {'\0', "R", Reply::Kind::kCursorPosition, 2, 2},
    {'?', "R", Reply::Kind::kCursorPosition, 2, 3},
    {'?', "c", Reply::Kind::kDeviceAttributes, 1, kMostNumbers},
    {'?', "u", Reply::Kind::kKeyboardFlags, 1, 1},
    {'?', "$y", Reply::Kind::kModeReport, 2, 2},
});

constexpr std::string_view kCsi = "\x1b[";
constexpr std::string_view kPaletteReply = "\x1b]4;";
// How a control string may end: BEL, ESC \, or ST as an 8-bit control, raw or in UTF-8.
// The UTF-8 form before the raw byte it ends with.
constexpr std::array<std::string_view, 4> kStringEnds = {"\a", "\x1b\\", "\xc2\x9c", "\x9c"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Numbers {
  std::array<int, 2> first_two{};
  std::size_t count = 0;
};

// Decimal fields separated by ';', none of them empty; 65535 is the largest a terminal reports.
std::optional<Numbers> ParseNumbers(std::string_view text) {
  constexpr std::size_t kMaxDigits = 5;
  Numbers numbers;
  if (text.empty()) return numbers;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string_view field = text.substr(start, end - start);
    if (field.empty() || field.size() > kMaxDigits || !std::all_of(field.begin(), field.end(), IsDigit)) {
      return std::nullopt;
    }
    int value = 0;
    for (const char digit : field) value = value * 10 + (digit - '0');
    if (numbers.count < numbers.first_two.size()) numbers.first_two[numbers.count] = value;
    ++numbers.count;
    if (end == text.size()) return numbers;
    start = end + 1;
  }
}

std::optional<Reply> ParseCsiReply(std::string_view body) {
  char marker = '\0';
  if (!body.empty() && body[0] == '?') {
    marker = '?';
    body.remove_prefix(1);
  }
  const std::size_t numbers_end =
      std::find_if(body.begin(), body.end(), [](char c) { return !IsDigit(c) && c != ';'; }) - body.begin();
  const std::string_view final_bytes = body.substr(numbers_end);
  const auto form = std::find_if(kCsiReplyForms.begin(), kCsiReplyForms.end(), [&](const CsiReplyForm& row) {
    return row.marker == marker && row.final_bytes == final_bytes;
  });
  if (form == kCsiReplyForms.end()) return std::nullopt;
  const std::optional<Numbers> numbers = ParseNumbers(body.substr(0, numbers_end));
  if (!numbers || numbers->count < form->fewest_numbers || numbers->count > form->most_numbers) return std::nullopt;
  return Reply{form->kind, numbers->first_two[0], numbers->first_two[1], {}};
}

// One colour component of 1 to 4 hex digits, as its top 8 bits.
std::optional<uint8_t> ParseComponent(std::string_view hex) {
  constexpr std::size_t kMaxHexDigits = 4;
  if (hex.empty() || hex.size() > kMaxHexDigits) return std::nullopt;
  unsigned value = 0;
  for (const char c : hex) {
    const std::size_t digit = std::string_view("0123456789abcdef").find(static_cast<char>(c | 0x20));
    if (digit == std::string_view::npos) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  if (hex.size() == 1) return static_cast<uint8_t>(value * 0x11);
  return static_cast<uint8_t>(value >> (4 * (hex.size() - 2)));
}

// slot ; rgb:r/g/b, and the string's end; urxvt ends it with a bare ESC, which the decoder leaves out.
std::optional<Reply> ParsePaletteReply(std::string_view body) {
  const auto end = std::find_if(kStringEnds.begin(), kStringEnds.end(), [&](std::string_view string_end) {
    return body.size() >= string_end.size() && body.substr(body.size() - string_end.size()) == string_end;
  });
  if (end != kStringEnds.end()) body.remove_suffix(end->size());
  const std::size_t separator = body.find(";rgb:");
  if (separator == std::string_view::npos) return std::nullopt;
  const std::optional<Numbers> slot = ParseNumbers(body.substr(0, separator));
  if (!slot || slot->count != 1) return std::nullopt;
  std::string_view components = body.substr(separator + 5);
  std::array<uint8_t, 3> rgb{};
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    const std::size_t slash = i + 1 < rgb.size() ? components.find('/') : components.size();
    if (slash == std::string_view::npos) return std::nullopt;
    const std::optional<uint8_t> component = ParseComponent(components.substr(0, slash));
    if (!component) return std::nullopt;
    rgb[i] = *component;
    components.remove_prefix(std::min(slash + 1, components.size()));
  }
  return Reply{Reply::Kind::kPaletteEntry, slot->first_two[0], 0, {rgb[0], rgb[1], rgb[2]}};
}

constexpr std::string_view kCursorQuestion = "\x1b[6n";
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

// Set and reset are the values that say the terminal knows the mode and may switch it.
bool Switchable(int mode_value) { return mode_value == 1 || mode_value == 2; }

}  // namespace

std::optional<Reply> ParseReply(std::string_view bytes) {
  if (bytes.substr(0, kCsi.size()) == kCsi) return ParseCsiReply(bytes.substr(kCsi.size()));
  if (bytes.substr(0, kPaletteReply.size()) == kPaletteReply) {
    return ParsePaletteReply(bytes.substr(kPaletteReply.size()));
  }
  return std::nullopt;
}

std::string QuestionBytes(const TerminalProfile& named, std::string_view glyph) {
  std::string out(kCursorQuestion);
  out += kKeyboardFlagsQuestion;
  out += kSynchronizedOutputQuestion;
  // Whether a palette set takes shows only after one; the set-up sends it again anyway. The reset
  // undoes it even where the answers change nothing else.
  if (named.palette == PaletteControl::kOsc4) {
    out += Osc4(VgaPalette());
    out += kPaletteQuestion;
    out += kCubeQuestion;
  }
  out += kRepeatPlace;
  out += ' ';
  out += kRepeat;
  out += kCursorQuestion;
  out += glyph;
  out += kRepeat;
  out += kCursorQuestion;
  return out;
}

void TerminalAnswers::Take(std::string_view bytes) {
  const std::optional<Reply> reply = ParseReply(bytes);
  if (!reply) return;
  switch (reply->kind) {
    case Reply::Kind::kCursorPosition:
      if (!complete()) cursor_reports_.push_back({reply->first, reply->second});
      return;
    case Reply::Kind::kKeyboardFlags:
      keyboard_flags_ = reply->first;
      return;
    case Reply::Kind::kModeReport:
      if (reply->first == kSynchronizedOutputMode) synchronized_output_mode_ = reply->second;
      return;
    case Reply::Kind::kPaletteEntry:
      if (reply->first == kPaletteSlot) palette_entry_ = reply->colour;
      if (reply->first == kCubeSlot) cube_answered_ = true;
      return;
    case Reply::Kind::kDeviceAttributes:
      return;
  }
}

std::optional<CursorReport> TerminalAnswers::start_cursor() const {
  if (cursor_reports_.empty()) return std::nullopt;
  return cursor_reports_.front();
}

TerminalProfile TerminalAnswers::ProfileFrom(const TerminalProfile& named) const {
  if (!complete()) return named;
  TerminalProfile profile = named;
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
  return profile;
}

}  // namespace console
