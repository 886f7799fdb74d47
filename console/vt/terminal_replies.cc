// One recogniser per reply form: each reads from the front of the input and says whether a reply of its
// form is there, may still come, or is not there.
#include "console/vt/terminal_replies.h"

#include <algorithm>
#include <array>

#include "console/vt/csi_parameters.h"

namespace console {

namespace {

using Status = RecognisedReply::Status;

constexpr RecognisedReply kNotMine{};
constexpr RecognisedReply kPartial{Status::kPartial};

// How `bytes` begins compared with `prefix`.
enum class Match { kWhole, kRunsOut, kDiffers };

Match Begins(std::string_view bytes, std::string_view prefix) {
  const std::size_t common = std::min(bytes.size(), prefix.size());
  if (bytes.substr(0, common) != prefix.substr(0, common)) return Match::kDiffers;
  return common == prefix.size() ? Match::kWhole : Match::kRunsOut;
}

// Bytes that ran out before a reply ended: it may still come, unless it is already longer than any.
RecognisedReply RanOut(std::string_view bytes) { return bytes.size() < kMaxReplyBytes ? kPartial : kNotMine; }

// A reply of the form CSI [?] numbers final.
struct CsiReplyForm {
  std::string_view introducer;
  std::string_view final_bytes;
  Reply::Kind kind;
  std::size_t fewest_numbers;
  std::size_t most_numbers;
};

constexpr std::array kCsiReplyForms = std::to_array<CsiReplyForm>({
    {"\x1b[", "R", Reply::Kind::kCursorPosition, 2, 2},
    {"\x1b[?", "R", Reply::Kind::kCursorPosition, 2, 3},
    {"\x1b[?", "c", Reply::Kind::kDeviceAttributes, 1, kMaxParameters},
    {"\x1b[?", "u", Reply::Kind::kKeyboardFlags, 1, 1},
    {"\x1b[?", "$y", Reply::Kind::kModeReport, 2, 2},
});

bool IsNumberByte(char c) { return (c >= '0' && c <= '9') || c == ';'; }

RecognisedReply RecogniseCsiReply(std::string_view bytes, const CsiReplyForm& form) {
  const Match introducer = Begins(bytes, form.introducer);
  if (introducer == Match::kDiffers) return kNotMine;
  if (introducer == Match::kRunsOut) return kPartial;
  const std::size_t numbers_end =
      std::find_if_not(bytes.begin() + static_cast<std::ptrdiff_t>(form.introducer.size()), bytes.end(), IsNumberByte) -
      bytes.begin();
  const Match final_bytes = Begins(bytes.substr(numbers_end), form.final_bytes);
  if (final_bytes == Match::kDiffers) return kNotMine;
  if (final_bytes == Match::kRunsOut) return RanOut(bytes);
  const std::size_t first = form.introducer.size();
  const std::optional<CsiParameters> numbers = ParseCsiParameters(bytes.substr(first, numbers_end - first));
  if (!numbers || numbers->count < form.fewest_numbers || numbers->count > form.most_numbers) return kNotMine;
  return {Status::kComplete, numbers_end + form.final_bytes.size(),
          Reply{form.kind, numbers->values[0], numbers->values[1], {}}};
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

// slot ; rgb:r/g/b
std::optional<Reply> ParsePaletteEntry(std::string_view body) {
  const std::size_t separator = body.find(";rgb:");
  if (separator == std::string_view::npos) return std::nullopt;
  const std::optional<CsiParameters> slot = ParseCsiParameters(body.substr(0, separator));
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
  return Reply{Reply::Kind::kPaletteEntry, slot->values[0], 0, {rgb[0], rgb[1], rgb[2]}};
}

constexpr std::string_view kPaletteIntroducer = "\x1b]4;";
constexpr char kEsc = '\x1b';

// How a string ends at `at`: whole with the terminator's length (0 for urxvt's bare ESC, which belongs
// to what follows), running out before the terminator's second byte, or not at all (a byte that cannot
// be in a reply).
struct StringEnd {
  Match match;
  std::size_t length;
};

StringEnd EndAt(std::string_view bytes, std::size_t at) {
  const auto byte = static_cast<uint8_t>(bytes[at]);
  if (byte == '\a' || byte == 0x9C) return {Match::kWhole, 1};
  if (byte != 0xC2 && byte != kEsc) return {Match::kDiffers, 0};
  if (at + 1 == bytes.size()) return {Match::kRunsOut, 0};
  const char next = bytes[at + 1];
  if (byte == 0xC2) return {static_cast<uint8_t>(next) == 0x9C ? Match::kWhole : Match::kDiffers, 2};
  return {Match::kWhole, next == '\\' ? std::size_t{2} : std::size_t{0}};
}

// OSC 4 ; slot ; rgb:r/g/b, ended by BEL, ESC \ or ST (raw or in UTF-8).
RecognisedReply RecognisePaletteReply(std::string_view bytes) {
  const Match introducer = Begins(bytes, kPaletteIntroducer);
  if (introducer == Match::kDiffers) return kNotMine;
  if (introducer == Match::kRunsOut) return kPartial;
  for (std::size_t at = kPaletteIntroducer.size(); at < bytes.size(); ++at) {
    const auto byte = static_cast<uint8_t>(bytes[at]);
    if (byte >= 0x20 && byte < 0x7F) continue;
    const StringEnd end = EndAt(bytes, at);
    if (end.match == Match::kRunsOut) return kPartial;
    if (end.match == Match::kDiffers) return kNotMine;
    const std::size_t body = kPaletteIntroducer.size();
    const std::optional<Reply> entry = ParsePaletteEntry(bytes.substr(body, at - body));
    if (!entry) return kNotMine;
    return {Status::kComplete, at + end.length, *entry};
  }
  return RanOut(bytes);
}

}  // namespace

RecognisedReply RecogniseReply(std::string_view bytes) {
  RecognisedReply found = RecognisePaletteReply(bytes);
  for (const CsiReplyForm& form : kCsiReplyForms) {
    if (found.status == Status::kComplete) break;
    const RecognisedReply csi = RecogniseCsiReply(bytes, form);
    if (csi.status != Status::kNotMine) found = csi;
  }
  return found;
}

std::optional<Reply> ParseReply(std::string_view bytes) {
  const RecognisedReply recognised = RecogniseReply(bytes);
  if (recognised.status != Status::kComplete || recognised.length != bytes.size()) return std::nullopt;
  return recognised.reply;
}

}  // namespace console
