// Key tables: terminal sequences per terminal family, PC BIOS extended-key codes, Alt letters.
#include "console/key_table.h"

#include <array>

#include "console/cp437.h"

namespace console {

namespace {

constexpr uint8_t DialectBit(KeyDialect dialect) { return static_cast<uint8_t>(1u << static_cast<int>(dialect)); }

constexpr uint8_t kAnyDialect = DialectBit(KeyDialect::kXterm) | DialectBit(KeyDialect::kLinux) |
                                DialectBit(KeyDialect::kRxvt) | DialectBit(KeyDialect::kScreen);
constexpr uint8_t kRxvtColumn = DialectBit(KeyDialect::kRxvt);
// screen's outer terminal is unknown; on a kiosk it is most likely the Linux console.
constexpr uint8_t kLinuxColumn = DialectBit(KeyDialect::kLinux) | DialectBit(KeyDialect::kScreen);

struct SequenceRow {
  SequenceForm form;
  int code;
  uint8_t dialects;
  PcKey key;
  int modifiers;
};

using enum SequenceForm;
using enum PcKey;

// clang-format off
constexpr std::array kSequences = std::to_array<SequenceRow>({
    // xterm, VTE, alacritty, kitty, foot, tmux: normal cursor mode; modified keys as CSI 1;m X.
    {kCsiFinal, 'A', kAnyDialect, kUp, 0},
    {kCsiFinal, 'B', kAnyDialect, kDown, 0},
    {kCsiFinal, 'C', kAnyDialect, kRight, 0},
    {kCsiFinal, 'D', kAnyDialect, kLeft, 0},
    {kCsiFinal, 'H', kAnyDialect, kHome, 0},
    {kCsiFinal, 'F', kAnyDialect, kEnd, 0},
    {kCsiFinal, 'P', kAnyDialect, kF1, 0},  // modified F1-F4 only: CSI 1;2P
    {kCsiFinal, 'Q', kAnyDialect, kF2, 0},
    {kCsiFinal, 'R', kAnyDialect, kF3, 0},  // CSI 1;2R is also a cursor report
    {kCsiFinal, 'S', kAnyDialect, kF4, 0},
    {kCsiFinal, 'Z', kAnyDialect, kTab, kShiftBit},  // every family but the Linux console
    // xterm family in application cursor mode, and F1-F4 always; Konsole's modified F1-F4 as SS3 m P.
    {kSs3Final, 'A', kAnyDialect, kUp, 0},
    {kSs3Final, 'B', kAnyDialect, kDown, 0},
    {kSs3Final, 'C', kAnyDialect, kRight, 0},
    {kSs3Final, 'D', kAnyDialect, kLeft, 0},
    {kSs3Final, 'H', kAnyDialect, kHome, 0},
    {kSs3Final, 'F', kAnyDialect, kEnd, 0},
    {kSs3Final, 'P', kAnyDialect, kF1, 0},
    {kSs3Final, 'Q', kAnyDialect, kF2, 0},
    {kSs3Final, 'R', kAnyDialect, kF3, 0},
    {kSs3Final, 'S', kAnyDialect, kF4, 0},
    // rxvt: Shift+arrows as CSI a-d, Ctrl+arrows as SS3 a-d (screen passes them through).
    {kCsiFinal, 'a', kAnyDialect, kUp, kShiftBit},
    {kCsiFinal, 'b', kAnyDialect, kDown, kShiftBit},
    {kCsiFinal, 'c', kAnyDialect, kRight, kShiftBit},
    {kCsiFinal, 'd', kAnyDialect, kLeft, kShiftBit},
    {kSs3Final, 'a', kAnyDialect, kUp, kCtrlBit},
    {kSs3Final, 'b', kAnyDialect, kDown, kCtrlBit},
    {kSs3Final, 'c', kAnyDialect, kRight, kCtrlBit},
    {kSs3Final, 'd', kAnyDialect, kLeft, kCtrlBit},
    // The editing block, VT220 numbering: all families; Home/End as 1~/4~ from Linux, tmux, screen.
    {kCsiNumber, 1, kAnyDialect, kHome, 0},
    {kCsiNumber, 2, kAnyDialect, kIns, 0},
    {kCsiNumber, 3, kAnyDialect, kDel, 0},
    {kCsiNumber, 4, kAnyDialect, kEnd, 0},
    {kCsiNumber, 5, kAnyDialect, kPgUp, 0},
    {kCsiNumber, 6, kAnyDialect, kPgDn, 0},
    // rxvt: Home and End; F1-F4 as 11~..14~.
    {kCsiNumber, 7, kAnyDialect, kHome, 0},
    {kCsiNumber, 8, kAnyDialect, kEnd, 0},
    {kCsiNumber, 11, kAnyDialect, kF1, 0},
    {kCsiNumber, 12, kAnyDialect, kF2, 0},
    {kCsiNumber, 13, kAnyDialect, kF3, 0},
    {kCsiNumber, 14, kAnyDialect, kF4, 0},
    // F5-F12, all families (16 and 22 are gaps). 23~/24~ stay F11/F12 even where rxvt means Shift+F1/F2.
    {kCsiNumber, 15, kAnyDialect, kF5, 0},
    {kCsiNumber, 17, kAnyDialect, kF6, 0},
    {kCsiNumber, 18, kAnyDialect, kF7, 0},
    {kCsiNumber, 19, kAnyDialect, kF8, 0},
    {kCsiNumber, 20, kAnyDialect, kF9, 0},
    {kCsiNumber, 21, kAnyDialect, kF10, 0},
    {kCsiNumber, 23, kAnyDialect, kF11, 0},
    {kCsiNumber, 24, kAnyDialect, kF12, 0},
    // rxvt: Shift+F3..F10 arrive as the codes of F13..F20. xterm never sends 25~..34~.
    {kCsiNumber, 25, kRxvtColumn, kF3, kShiftBit},
    {kCsiNumber, 26, kRxvtColumn, kF4, kShiftBit},
    {kCsiNumber, 28, kRxvtColumn, kF5, kShiftBit},
    {kCsiNumber, 29, kRxvtColumn, kF6, kShiftBit},
    {kCsiNumber, 31, kRxvtColumn, kF7, kShiftBit},
    {kCsiNumber, 32, kRxvtColumn, kF8, kShiftBit},
    {kCsiNumber, 33, kRxvtColumn, kF9, kShiftBit},
    {kCsiNumber, 34, kRxvtColumn, kF10, kShiftBit},
    // Linux console with a keymap loaded by kbd or console-setup: Shift+Fn is F(n+12), Shift+F9.. send nothing.
    {kCsiNumber, 25, kLinuxColumn, kF1, kShiftBit},
    {kCsiNumber, 26, kLinuxColumn, kF2, kShiftBit},
    {kCsiNumber, 28, kLinuxColumn, kF3, kShiftBit},
    {kCsiNumber, 29, kLinuxColumn, kF4, kShiftBit},
    {kCsiNumber, 31, kLinuxColumn, kF5, kShiftBit},
    {kCsiNumber, 32, kLinuxColumn, kF6, kShiftBit},
    {kCsiNumber, 33, kLinuxColumn, kF7, kShiftBit},
    {kCsiNumber, 34, kLinuxColumn, kF8, kShiftBit},
    // Linux console: F1-F5 (tmux passes them through unchanged).
    {kLinuxBracket, 'A', kAnyDialect, kF1, 0},
    {kLinuxBracket, 'B', kAnyDialect, kF2, 0},
    {kLinuxBracket, 'C', kAnyDialect, kF3, 0},
    {kLinuxBracket, 'D', kAnyDialect, kF4, 0},
    {kLinuxBracket, 'E', kAnyDialect, kF5, 0},
    // kitty, even in its default mode: PrtSc has no older sequence.
    {kCsiU, 57361, kAnyDialect, kPrtSc, 0},
});
// clang-format on

// A sequence means one key per dialect, so a lookup can stop at the first hit.
constexpr bool SequencesAreUnambiguous() {
  for (size_t i = 0; i < kSequences.size(); ++i) {
    for (size_t j = i + 1; j < kSequences.size(); ++j) {
      const SequenceRow& a = kSequences[i];
      const SequenceRow& b = kSequences[j];
      if (a.form == b.form && a.code == b.code && (a.dialects & b.dialects) != 0) return false;
    }
  }
  return true;
}
static_assert(SequencesAreUnambiguous());

struct CharacterRow {
  SequenceForm form;
  int code;
  char plain;
  char with_ctrl;  // 0: the PC drops the key with Ctrl
};

// clang-format off
constexpr std::array kCharacterSequences = std::to_array<CharacterRow>({
    // The keypad in application keypad mode (ESC =): xterm family, the Linux console, rxvt, tmux, screen.
    {kSs3Final, 'M', '\r', '\n'},
    {kSs3Final, 'j', '*', 0}, {kSs3Final, 'k', '+', 0}, {kSs3Final, 'l', ',', 0}, {kSs3Final, 'm', '-', 0},
    {kSs3Final, 'n', '.', 0}, {kSs3Final, 'o', '/', 0}, {kSs3Final, 'X', '=', 0},
    {kSs3Final, 'p', '0', 0}, {kSs3Final, 'q', '1', 0}, {kSs3Final, 'r', '2', 0}, {kSs3Final, 's', '3', 0},
    {kSs3Final, 't', '4', 0}, {kSs3Final, 'u', '5', 0}, {kSs3Final, 'v', '6', 0}, {kSs3Final, 'w', '7', 0},
    {kSs3Final, 'x', '8', 0}, {kSs3Final, 'y', '9', 0},
    // kitty's keyboard protocol, should a program have left it on.
    {kCsiU, 13, '\r', '\n'},
});
// clang-format on

// BIOS extended-key codes (INT 16h, 101/102-key keyboard); 0 where the BIOS gives none we deliver.
struct ScanRow {
  PcKey key;
  uint8_t plain;
  uint8_t shift;
  uint8_t ctrl;
  uint8_t alt;
};

// clang-format off
constexpr std::array kScanCodes = std::to_array<ScanRow>({
    {kF1, 59, 84, 94, 104},
    {kF2, 60, 85, 95, 105},
    {kF3, 61, 86, 96, 106},
    {kF4, 62, 87, 97, 107},
    {kF5, 63, 88, 98, 108},
    {kF6, 64, 89, 99, 109},
    {kF7, 65, 90, 100, 110},
    {kF8, 66, 91, 101, 111},
    {kF9, 67, 92, 102, 112},
    {kF10, 68, 93, 103, 113},
    {kF11, 133, 135, 137, 139},
    {kF12, 134, 136, 138, 140},
    {kHome, 71, 0, 119, 0},
    {kUp, 72, 0, 0, 0},
    {kPgUp, 73, 0, 132, 0},
    {kLeft, 75, 0, 115, 0},
    {kRight, 77, 0, 116, 0},
    {kEnd, 79, 0, 117, 0},
    {kDown, 80, 0, 0, 0},
    {kPgDn, 81, 0, 118, 0},
    {kIns, 82, 0, 0, 0},
    {kDel, 83, 0, 0, 0},
    {kTab, 0, 15, 0, 0},
    {kPrtSc, 0, 0, 114, 0},
});
// clang-format on

// Indexed by key, so the rows must follow the enumeration.
constexpr bool ScanRowsInKeyOrder() {
  for (size_t i = 0; i < kScanCodes.size(); ++i) {
    if (static_cast<size_t>(kScanCodes[i].key) != i) return false;
  }
  return true;
}
static_assert(kScanCodes.size() == static_cast<size_t>(kPrtSc) + 1);
static_assert(ScanRowsInKeyOrder());

// Alt with a key of a letter row or the digit row: consecutive scan codes along the US layout.
struct AltRow {
  std::string_view keys;
  uint8_t first_scan;
};

constexpr std::array kAltRows = std::to_array<AltRow>({
    {"qwertyuiop", 16},
    {"asdfghjkl", 30},
    {"zxcvbnm", 44},
    {"1234567890-=", 120},
});

}  // namespace

std::optional<SequenceKey> LookUpSequence(SequenceForm form, int code, KeyDialect dialect) {
  for (const SequenceRow& row : kSequences) {
    if (row.form == form && row.code == code && (row.dialects & DialectBit(dialect)) != 0) {
      return SequenceKey{row.key, row.modifiers};
    }
  }
  return std::nullopt;
}

std::optional<char> LookUpCharacterSequence(SequenceForm form, int code, int modifiers) {
  for (const CharacterRow& row : kCharacterSequences) {
    if (row.form != form || row.code != code) continue;
    // Shift changes neither Enter nor the keypad's characters; Alt and combinations have no PC code.
    if (modifiers == 0 || modifiers == kShiftBit) return row.plain;
    if (modifiers == kCtrlBit && row.with_ctrl != 0) return row.with_ctrl;
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<uint8_t> ScanCode(PcKey key, int modifiers) {
  const ScanRow& row = kScanCodes[static_cast<size_t>(key)];
  // The BIOS knows one modifier at a time; combinations and Meta have no code.
  uint8_t scan = 0;
  if (modifiers == 0) scan = row.plain;
  if (modifiers == kShiftBit) scan = row.shift;
  if (modifiers == kCtrlBit) scan = row.ctrl;
  if (modifiers == kAltBit) scan = row.alt;
  if (scan == 0) return std::nullopt;
  return scan;
}

KeyString ExtendedKeyString(uint8_t scan) { return KeyString{'\0', static_cast<char>(scan)}; }

KeyString KeyStringOf(PcKey key) { return ExtendedKeyString(kScanCodes[static_cast<size_t>(key)].plain); }

std::optional<KeyString> CharacterKeyString(char32_t character) {
  const std::optional<uint8_t> code = UnicodeToCp437(character);
  if (!code) return std::nullopt;
  return KeyString(1, static_cast<char>(*code));
}

std::optional<uint8_t> AltScanCode(char character) {
  const char lower = (character >= 'A' && character <= 'Z') ? static_cast<char>(character - 'A' + 'a') : character;
  for (const AltRow& row : kAltRows) {
    const size_t at = row.keys.find(lower);
    if (at != std::string_view::npos) return static_cast<uint8_t>(row.first_scan + at);
  }
  return std::nullopt;
}

}  // namespace console
