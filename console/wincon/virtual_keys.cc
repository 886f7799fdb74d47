// Key events to key strings: the keys without a character by virtual key and modifiers through the PC
// key table, every other key by its character in code page 437.
#include "console/wincon/virtual_keys.h"

#include <algorithm>
#include <array>

namespace console {

namespace {

struct VirtualKeyRow {
  uint16_t virtual_key;
  PcKey key;
};

// The cursor block and the keypad without Num Lock report the same virtual keys.
constexpr std::array kVirtualKeys = std::to_array<VirtualKeyRow>({
    {vk::kF1, PcKey::kF1},      {vk::kF1 + 1, PcKey::kF2},      {vk::kF1 + 2, PcKey::kF3},
    {vk::kF1 + 3, PcKey::kF4},  {vk::kF1 + 4, PcKey::kF5},      {vk::kF1 + 5, PcKey::kF6},
    {vk::kF1 + 6, PcKey::kF7},  {vk::kF1 + 7, PcKey::kF8},      {vk::kF1 + 8, PcKey::kF9},
    {vk::kF1 + 9, PcKey::kF10}, {vk::kF1 + 10, PcKey::kF11},    {vk::kF1 + 11, PcKey::kF12},
    {vk::kHome, PcKey::kHome},  {vk::kUp, PcKey::kUp},          {vk::kPrior, PcKey::kPgUp},
    {vk::kLeft, PcKey::kLeft},  {vk::kRight, PcKey::kRight},    {vk::kEnd, PcKey::kEnd},
    {vk::kDown, PcKey::kDown},  {vk::kNext, PcKey::kPgDn},      {vk::kInsert, PcKey::kIns},
    {vk::kDelete, PcKey::kDel}, {vk::kSnapshot, PcKey::kPrtSc},
});

constexpr uint32_t kAlt = key_state::kLeftAlt | key_state::kRightAlt;
constexpr uint32_t kCtrl = key_state::kLeftCtrl | key_state::kRightCtrl;

int ModifierBits(uint32_t state) {
  int bits = 0;
  if ((state & key_state::kShift) != 0) bits |= kShiftBit;
  if ((state & kAlt) != 0) bits |= kAltBit;
  if ((state & kCtrl) != 0) bits |= kCtrlBit;
  return bits;
}

// The US-layout character of the key, for Alt with a letter, digit, '-' or '='.
std::optional<char> AltKeyCharacter(uint16_t virtual_key) {
  if (virtual_key >= vk::kLetterA && virtual_key < vk::kLetterA + 26) return static_cast<char>(virtual_key);
  if (virtual_key >= vk::kDigit0 && virtual_key < vk::kDigit0 + 10) return static_cast<char>(virtual_key);
  if (virtual_key == vk::kOemMinus) return '-';
  if (virtual_key == vk::kOemPlus) return '=';
  return std::nullopt;
}

std::optional<KeyString> KeyWithoutCharacter(const ConsoleKeyEvent& event, int modifiers) {
  if (event.virtual_key == vk::kEscape) return KeyString(1, '\x1b');
  // The console gives Ctrl+2 no character; the PC gives it the code 3.
  if (event.virtual_key == vk::kDigit0 + 2 && modifiers == kCtrlBit) return ExtendedKeyString(3);
  return std::nullopt;
}

}  // namespace

std::optional<KeyString> KeyStringForEvent(const ConsoleKeyEvent& event) {
  // A character composed on the keypad with Alt comes with Alt's release.
  if (!event.key_down) {
    if (event.virtual_key == vk::kMenu && event.character != 0) return CharacterKeyString(event.character);
    return std::nullopt;
  }
  const int modifiers = ModifierBits(event.control_state);
  const auto row = std::ranges::find(kVirtualKeys, event.virtual_key, &VirtualKeyRow::virtual_key);
  if (row != kVirtualKeys.end()) {
    const std::optional<uint8_t> scan = ScanCode(row->key, modifiers);
    if (!scan) return std::nullopt;
    return ExtendedKeyString(*scan);
  }
  if (event.virtual_key == vk::kTab && modifiers == kShiftBit)
    return ExtendedKeyString(*ScanCode(PcKey::kTab, kShiftBit));
  const bool alt = (modifiers & kAltBit) != 0;
  const bool ctrl = (modifiers & kCtrlBit) != 0;
  if (alt && !ctrl) {
    const std::optional<char> key = AltKeyCharacter(event.virtual_key);
    if (!key) return std::nullopt;
    const std::optional<uint8_t> scan = AltScanCode(*key);
    if (!scan) return std::nullopt;
    return ExtendedKeyString(*scan);
  }
  // Ctrl with Alt is AltGr when it gives a printable character; Alt+Backspace can come so as well.
  if (alt && (event.character < 0x20 || event.character == 0x7F)) return std::nullopt;
  if (event.character == 0) return KeyWithoutCharacter(event, modifiers);
  // Tab with Ctrl or Alt has no PC code we deliver.
  if (event.virtual_key == vk::kTab && modifiers != 0) return std::nullopt;
  return CharacterKeyString(event.character);
}

}  // namespace console
