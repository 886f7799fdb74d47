// The Windows console's handles: which standard handles are the console, the input mode ours and the
// user's, and the bytes of a redirected standard input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/host/host_only.h"

namespace console {

class ConsoleHandles {
 public:
  ConsoleHandles();
  ~ConsoleHandles();
  ConsoleHandles(const ConsoleHandles&) = delete;
  ConsoleHandles& operator=(const ConsoleHandles&) = delete;
  ConsoleHandles(ConsoleHandles&&) = delete;
  ConsoleHandles& operator=(ConsoleHandles&&) = delete;

  // Whether standard input and standard output are the console, decided once at start.
  bool input_is_console() const { return input_is_console_; }
  bool output_is_console() const { return output_is_console_; }
  // Win32 handles (nullptr for none): keys come from `input`, the screen is drawn on `screen`, which is
  // the console's own output also when standard output goes to a file.
  void* input() const { return input_; }
  void* screen() const { return screen_; }
  bool has_screen() const { return screen_ != nullptr; }

  // The input and output modes now in force remembered, and raw input entered: no processed input
  // (Ctrl+C is a key), no line editing or echo, the window's size changes reported.
  void EnterRaw();
  // The remembered modes back.
  void Restore() noexcept;
  // What EnterRaw remembered, for the handlers that give the console back.
  bool remembered() const { return remembered_; }
  uint32_t remembered_input_mode() const { return input_mode_; }
  uint32_t remembered_screen_mode() const { return screen_mode_; }

  // Bytes waiting on a redirected standard input, without waiting: 0 when none; end_of_input at its end.
  std::size_t ReadAvailable(char* buffer, std::size_t size, bool& end_of_input);
  // Writes the bytes to standard output as they are (no text mode: CR LF stays single).
  static void WriteStandardOutput(const char* bytes, std::size_t size);

 private:
  void* input_ = nullptr;
  void* screen_ = nullptr;
  bool own_screen_ = false;
  bool input_is_console_ = false;
  bool output_is_console_ = false;
  bool input_is_pipe_ = false;
  bool remembered_ = false;
  uint32_t input_mode_ = 0;
  uint32_t screen_mode_ = 0;
};

}  // namespace console
