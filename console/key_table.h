// The PC's keys: the keys without a character, their BIOS codes and the key strings both hosts deliver.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// 0, 1 or 2 bytes: empty (no key), one code page 437 byte 1-255, or 0 and a PC scan code.
using KeyString = std::string;

// Modifier bits, as xterm counts them in its parameter m = 1 + bits (Meta is 8 and above).
inline constexpr int kShiftBit = 1;
inline constexpr int kAltBit = 2;
inline constexpr int kCtrlBit = 4;

// The keys without a character that terminals send as sequences.
// clang-format off
enum class PcKey {
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel,
  kTab,    // only Shift+Tab has a sequence; plain Tab is the character 9
  kPrtSc,  // only kitty sends it
};
// clang-format on

// The BIOS extended-key code of the key with these modifier bits, if the BIOS has one.
std::optional<uint8_t> ScanCode(PcKey key, int modifiers);

// The key string of an extended key: 0 and its scan code.
KeyString ExtendedKeyString(uint8_t scan);
// The key string of a key without modifiers: 0 and its scan code (Up is 0, 72).
KeyString KeyStringOf(PcKey key);
// The key string of a typed character: its code page 437 code, or none where code page 437 lacks it.
std::optional<KeyString> CharacterKeyString(char32_t character);
// Enter, a character key.
inline constexpr std::string_view kEnterKey = "\r";

// The BIOS code of Alt with a letter, digit, '-' or '=' (either case), if it has one.
std::optional<uint8_t> AltScanCode(char character);

}  // namespace console
