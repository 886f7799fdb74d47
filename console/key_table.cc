// The PC's keys: BIOS extended-key codes, Alt letters, key strings.
#include "console/key_table.h"

#include <array>

#include "console/cp437.h"

namespace console {

namespace {

using enum PcKey;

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
