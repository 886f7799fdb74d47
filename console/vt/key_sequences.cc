// The key sequences of each terminal family, as tables.
#include "console/vt/key_sequences.h"

#include <array>
#include <cstdint>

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

}  // namespace console
