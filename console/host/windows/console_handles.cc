// Console handles and modes with the Win32 console calls; a redirected input read with ReadFile.
#include "console/host/windows/console_handles.h"

#include <windows.h>

namespace console {

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The console's own output, for drawing when standard output is redirected.
HANDLE OpenConsoleOutput() {
  HANDLE handle = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

}  // namespace

ConsoleHandles::ConsoleHandles() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  input_is_console_ = IsConsole(in);
  output_is_console_ = IsConsole(out);
  input_ = (in == INVALID_HANDLE_VALUE) ? nullptr : in;
  input_is_pipe_ = input_ != nullptr && !input_is_console_ && GetFileType(input_) == FILE_TYPE_PIPE;
  if (output_is_console_) {
    screen_ = out;
  } else {
    screen_ = OpenConsoleOutput();
    own_screen_ = screen_ != nullptr;
  }
  // wine keeps its terminal cooked, echo on, until the input is first waited on.
  if (input_is_console_) WaitForSingleObject(input_, 0);
}

ConsoleHandles::~ConsoleHandles() {
  if (own_screen_) CloseHandle(screen_);
}

void ConsoleHandles::EnterRaw() {
  if (!input_is_console_) return;
  DWORD input_mode = 0;
  DWORD screen_mode = 0;
  if (GetConsoleMode(input_, &input_mode) == 0) return;
  if (screen_ == nullptr || GetConsoleMode(screen_, &screen_mode) == 0) screen_mode = 0;
  input_mode_ = input_mode;
  screen_mode_ = screen_mode;
  remembered_ = true;
  // Quick edit off as well: a selection made with the mouse would stop every write of ours until it ends.
  const DWORD off = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                    ENABLE_QUICK_EDIT_MODE | ENABLE_VIRTUAL_TERMINAL_INPUT;
  SetConsoleMode(input_, (input_mode & ~off) | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
}

void ConsoleHandles::Restore() noexcept {
  if (!remembered_) return;
  SetConsoleMode(input_, input_mode_);
  if (screen_ != nullptr && screen_mode_ != 0) SetConsoleMode(screen_, screen_mode_);
}

std::size_t ConsoleHandles::ReadAvailable(char* buffer, std::size_t size, bool& end_of_input) {
  end_of_input = false;
  if (input_ == nullptr) {
    end_of_input = true;
    return 0;
  }
  DWORD wanted = static_cast<DWORD>(size);
  if (input_is_pipe_) {
    // A pipe is asked first, so that a writer that has not written yet does not hold the program.
    // wine cannot peek into a pipe from outside it (a shell's pipe): that one is read waiting.
    DWORD available = 0;
    if (PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr) != 0) {
      if (available == 0) return 0;
      wanted = available < wanted ? available : wanted;
    } else if (GetLastError() == ERROR_BROKEN_PIPE) {
      end_of_input = true;  // the writer has closed its end
      return 0;
    }
  }
  DWORD got = 0;
  if (ReadFile(input_, buffer, wanted, &got, nullptr) == 0 || got == 0) {
    end_of_input = true;
    return 0;
  }
  return got;
}

void ConsoleHandles::WriteStandardOutput(const char* bytes, std::size_t size) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  while (size > 0 && out != nullptr && out != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    if (WriteFile(out, bytes, static_cast<DWORD>(size), &written, nullptr) == 0 || written == 0) return;
    bytes += written;
    size -= written;
  }
}

}  // namespace console
