// The terminal device: which descriptors are the console, raw mode, reading, writing, waiting, size.
#pragma once

#include <termios.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <exception>
#include <optional>
#include <string_view>

#include "console/host/host_only.h"
#include "console/run_error.h"

namespace console {

// The terminal went away (hang-up): nothing can be shown any more, so the program ends as on SIGHUP.
class TerminalGone : public ProgramEnd {
 public:
  TerminalGone() : ProgramEnd(128 + SIGHUP) {}
  const char* what() const noexcept override { return "terminal gone"; }
};

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null, so that none of ours lands there and
// a command gets what it expects on them. The first thing a program does.
void OpenClosedStandardDescriptors();

class Terminal {
 public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Whether standard input and standard output are the console, decided once at start.
  bool input_is_terminal() const { return input_is_terminal_; }
  bool output_is_terminal() const { return output_is_terminal_; }
  // The terminal whose settings we change and where the screen is drawn (-1 for none).
  int tty_fd() const { return tty_fd_; }
  int screen_fd() const { return screen_fd_; }
  bool has_screen() const { return screen_fd_ >= 0; }

  // Remembers the settings now in force; they are what Restore puts back.
  void Remember();
  // Raw mode, then the output restarted, should flow control have stopped it.
  void EnterRaw();
  void Restore();

  // Writes the bytes to the screen; throws TerminalGone when the terminal has hung up. Never waits for
  // ever: output stopped by flow control is restarted, and bytes that a terminal takes from nobody for
  // kWriteStall are dropped (false then).
  bool Write(std::string_view bytes);
  static constexpr std::chrono::milliseconds kWriteStall{2000};
  // Bytes waiting on standard input, without waiting: 0 when none. end_of_input is set at its end.
  std::size_t ReadAvailable(char* buffer, std::size_t size, bool& end_of_input);
  enum class Wake { kInputOrSignal, kInputOnly };
  // Waits until standard input is readable or the timeout passes, and, unless told otherwise, until a
  // signal that needs dealing with (a resize, a continue) arrives.
  void WaitForInput(std::optional<std::chrono::milliseconds> timeout, Wake wake = Wake::kInputOrSignal);
  // Throws away what was typed and not yet read.
  void DiscardInput();
  // The terminal's size in rows and columns, 25 x 80 when it cannot tell.
  std::pair<int, int> Size() const;

 private:
  bool SetAttributes(const termios& settings);

  bool input_is_terminal_ = false;
  bool output_is_terminal_ = false;
  int tty_fd_ = -1;
  int screen_fd_ = -1;
  bool own_screen_fd_ = false;
  std::optional<termios> remembered_;
};

}  // namespace console
