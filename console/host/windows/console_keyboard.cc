// Console input records through the virtual-key table; size changes taken out of the input on the way.
#include "console/host/windows/console_keyboard.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <vector>

#include "console/host/redirected_keys.h"
#include "console/host/windows/ctrl_bridge.h"
#include "console/wincon/virtual_keys.h"

namespace console {

namespace {

// Between looks at a pipe, which cannot be waited on.
constexpr DWORD kPipePatienceMs = 10;
constexpr std::size_t kPeekRecords = 64;

ConsoleKeyEvent EventOf(const KEY_EVENT_RECORD& key) {
  return {key.bKeyDown != 0, key.wVirtualKeyCode, key.dwControlKeyState, static_cast<char16_t>(key.uChar.UnicodeChar)};
}

DWORD RecordsWaiting(HANDLE input) {
  DWORD count = 0;
  if (GetNumberOfConsoleInputEvents(input, &count) == 0) return 0;
  return count;
}

// Takes the size records out of the input, writing the others back in their order; whether there were any.
bool TakeSizeRecords(HANDLE input) {
  std::vector<INPUT_RECORD> records(kPeekRecords);
  DWORD got = 0;
  if (PeekConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &got) == 0) return false;
  const auto is_size = [](const INPUT_RECORD& record) { return record.EventType == WINDOW_BUFFER_SIZE_EVENT; };
  if (std::none_of(records.begin(), records.begin() + got, is_size)) return false;
  if (ReadConsoleInputW(input, records.data(), got, &got) == 0) return false;
  std::vector<INPUT_RECORD> kept;
  std::copy_if(records.begin(), records.begin() + got, std::back_inserter(kept),
               [&](const INPUT_RECORD& record) { return !is_size(record); });
  DWORD written = 0;
  if (!kept.empty()) WriteConsoleInputW(input, kept.data(), static_cast<DWORD>(kept.size()), &written);
  return true;
}

}  // namespace

KeyString ConsoleKeyboard::PollKey() {
  if (!handles_.input_is_console()) return RedirectedKey(handles_);
  return PollConsole();
}

KeyString ConsoleKeyboard::PollConsole() {
  HANDLE input = handles_.input();
  // Each record taken is delivered or dropped in this call; a dropped one does not use the call up.
  while (RecordsWaiting(input) > 0) {
    INPUT_RECORD record{};
    DWORD got = 0;
    if (ReadConsoleInputW(input, &record, 1, &got) == 0 || got == 0) break;
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      resized_ = true;
      continue;
    }
    if (record.EventType != KEY_EVENT) continue;
    if (std::optional<KeyString> key = KeyStringForEvent(EventOf(record.Event.KeyEvent))) return *key;
  }
  if (ctrl_bridge::TakeInterrupt()) return KeyString(1, '\x03');
  return {};
}

void ConsoleKeyboard::FlushTypeAhead() {
  if (!handles_.input_is_console()) return;
  // A size change among what is thrown away still counts.
  const bool resized = TakeResize();
  FlushConsoleInputBuffer(handles_.input());
  ctrl_bridge::DropInterrupts();
  resized_ = resized;
}

void ConsoleKeyboard::WaitForKey() {
  if (!handles_.input_is_console()) {
    Sleep(kPipePatienceMs);
    return;
  }
  if (ctrl_bridge::InterruptPending()) return;
  const std::array<HANDLE, 2> handles = {handles_.input(), ctrl_bridge::WakeEvent()};
  WaitForMultipleObjects(handles[1] != nullptr ? 2 : 1, handles.data(), FALSE, INFINITE);
}

bool ConsoleKeyboard::TakeResize() {
  if (handles_.input_is_console() && RecordsWaiting(handles_.input()) > 0 && TakeSizeRecords(handles_.input())) {
    resized_ = true;
  }
  const bool resized = resized_;
  resized_ = false;
  return resized;
}

}  // namespace console
