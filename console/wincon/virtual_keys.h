// Console key events as the Windows console reports them, and the PC key string each one stands for.
#pragma once

#include <cstdint>
#include <optional>

#include "console/key_table.h"

namespace console {

// The console's virtual-key codes that the table needs (the values of the Win32 VK_ names).
namespace vk {
inline constexpr uint16_t kBack = 0x08;
inline constexpr uint16_t kTab = 0x09;
inline constexpr uint16_t kReturn = 0x0D;
inline constexpr uint16_t kMenu = 0x12;  // Alt
inline constexpr uint16_t kEscape = 0x1B;
inline constexpr uint16_t kPrior = 0x21;
inline constexpr uint16_t kNext = 0x22;
inline constexpr uint16_t kEnd = 0x23;
inline constexpr uint16_t kHome = 0x24;
inline constexpr uint16_t kLeft = 0x25;
inline constexpr uint16_t kUp = 0x26;
inline constexpr uint16_t kRight = 0x27;
inline constexpr uint16_t kDown = 0x28;
inline constexpr uint16_t kSnapshot = 0x2C;
inline constexpr uint16_t kInsert = 0x2D;
inline constexpr uint16_t kDelete = 0x2E;
inline constexpr uint16_t kDigit0 = 0x30;   // '0'-'9'
inline constexpr uint16_t kLetterA = 0x41;  // 'A'-'Z'
inline constexpr uint16_t kF1 = 0x70;       // F1-F12 follow one another
inline constexpr uint16_t kOemPlus = 0xBB;  // the '=' key of the US layout
inline constexpr uint16_t kOemMinus = 0xBD;
}  // namespace vk

// The control-key state bits of a key event (the Win32 ..._PRESSED values).
namespace key_state {
inline constexpr uint32_t kRightAlt = 0x0001;
inline constexpr uint32_t kLeftAlt = 0x0002;
inline constexpr uint32_t kRightCtrl = 0x0004;
inline constexpr uint32_t kLeftCtrl = 0x0008;
inline constexpr uint32_t kShift = 0x0010;
}  // namespace key_state

struct ConsoleKeyEvent {
  bool key_down = true;
  uint16_t virtual_key = 0;
  uint32_t control_state = 0;
  char16_t character = 0;  // UTF-16 code unit, 0 for none
};

// The key string the PC gives for the event, or none when it gives nothing (a key released, a
// modifier alone, a combination without a BIOS code, a character outside code page 437).
std::optional<KeyString> KeyStringForEvent(const ConsoleKeyEvent& event);

}  // namespace console
