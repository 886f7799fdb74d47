// Control events and crashes: the console given back with plain Win32 calls, then the process ended
// at once, with the statuses of the POSIX programs (a hang-up for a closed window, a termination for
// log-off and shut-down, 255 after a stack overflow).
#include "console/host/windows/ctrl_bridge.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string>

#include "console/cp437.h"

namespace console::ctrl_bridge {

namespace {

constexpr std::size_t kMaxReport = 256;
constexpr UINT kClosedStatus = 128 + 1;       // as SIGHUP ends the POSIX programs
constexpr UINT kTerminatedStatus = 128 + 15;  // as SIGTERM does
constexpr UINT kStackOverflowStatus = 255;
// Room for the handler on the thread whose stack ran out.
constexpr ULONG kStackGuarantee = 64 * 1024;

struct Bridge {
  HANDLE input = nullptr;
  HANDLE screen = nullptr;
  std::atomic<bool> has_modes{false};
  DWORD input_mode = 0;
  DWORD screen_mode = 0;
  std::atomic<DWORD> cursor_size{0};
  std::atomic<bool> interrupts_ignored{false};
  std::atomic<int> interrupts{0};
  HANDLE wake = nullptr;
  bool report_to_console = false;
  std::array<char, kMaxReport> report{};  // UTF-8 for a file
  std::size_t report_size = 0;
  std::array<wchar_t, kMaxReport> console_report{};  // UTF-16 for the console
  std::size_t console_report_size = 0;
};

Bridge bridge;

void GiveBack() {
  if (bridge.has_modes.load()) {
    SetConsoleMode(bridge.input, bridge.input_mode);
    if (bridge.screen_mode != 0) SetConsoleMode(bridge.screen, bridge.screen_mode);
  }
  if (const DWORD size = bridge.cursor_size.load(); size != 0 && bridge.screen != nullptr) {
    const CONSOLE_CURSOR_INFO shown{size, TRUE};
    SetConsoleCursorInfo(bridge.screen, &shown);
  }
}

[[noreturn]] void EndNow(UINT status) {
  TerminateProcess(GetCurrentProcess(), status);
  for (;;) Sleep(INFINITE);
}

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      // wine delivers Ctrl+C so even with processed input off: it is the key 3, unless a command runs.
      if (!bridge.interrupts_ignored.load()) {
        bridge.interrupts.fetch_add(1);
        if (bridge.wake != nullptr) SetEvent(bridge.wake);
      }
      return TRUE;
    case CTRL_BREAK_EVENT:
      return TRUE;
    case CTRL_CLOSE_EVENT:
      GiveBack();
      EndNow(kClosedStatus);
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      GiveBack();
      EndNow(kTerminatedStatus);
    default:
      return FALSE;
  }
}

void WriteReport() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  if (bridge.report_to_console) {
    WriteConsoleW(out, bridge.console_report.data(), static_cast<DWORD>(bridge.console_report_size), &written, nullptr);
    return;
  }
  WriteFile(out, bridge.report.data(), static_cast<DWORD>(bridge.report_size), &written, nullptr);
}

LONG WINAPI OnException(EXCEPTION_POINTERS* exception) {
  if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) return EXCEPTION_CONTINUE_SEARCH;
  GiveBack();
  WriteReport();
  EndNow(kStackOverflowStatus);
}

// Any other crash: the console given back before the system ends the process.
LONG WINAPI OnUnhandled(EXCEPTION_POINTERS*) {
  GiveBack();
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void Install(void* input, void* screen) {
  bridge.input = input;
  bridge.screen = screen;
  if (bridge.wake == nullptr) bridge.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ULONG guarantee = kStackGuarantee;
  SetThreadStackGuarantee(&guarantee);
  AddVectoredExceptionHandler(1, OnException);
  SetUnhandledExceptionFilter(OnUnhandled);
  SetConsoleCtrlHandler(OnControl, TRUE);
}

void SetRestoreModes(unsigned long input_mode, unsigned long screen_mode) {
  bridge.has_modes.store(false);
  bridge.input_mode = input_mode;
  bridge.screen_mode = screen_mode;
  bridge.has_modes.store(true);
}

void SetCursorShape(unsigned long size) { bridge.cursor_size.store(size); }

void Forget() {
  bridge.has_modes.store(false);
  bridge.cursor_size.store(0);
}

void SetStackReport(std::string_view report) {
  DWORD mode = 0;
  bridge.report_to_console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  const std::string utf8 = Utf8Of(report);
  bridge.report_size = std::min(utf8.size(), kMaxReport);
  std::memcpy(bridge.report.data(), utf8.data(), bridge.report_size);
  const std::u16string utf16 = Utf16Of(report);
  bridge.console_report_size = std::min(utf16.size(), kMaxReport);
  std::copy_n(utf16.begin(), bridge.console_report_size, bridge.console_report.begin());
}

void SetInterruptsIgnored(bool ignored) { bridge.interrupts_ignored.store(ignored); }

bool TakeInterrupt() {
  int pending = bridge.interrupts.load();
  while (pending > 0) {
    if (bridge.interrupts.compare_exchange_weak(pending, pending - 1)) return true;
  }
  return false;
}

bool InterruptPending() { return bridge.interrupts.load() > 0; }

void DropInterrupts() { bridge.interrupts.store(0); }

void* WakeEvent() { return bridge.wake; }

void Wake() {
  if (bridge.wake != nullptr) SetEvent(bridge.wake);
}

}  // namespace console::ctrl_bridge
