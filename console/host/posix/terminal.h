// The terminal device: which descriptors are the console, raw mode, reading, writing, waiting, size.
#pragma once

#include <termios.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/host/host_only.h"
#include "console/run_error.h"
#include "console/vt/terminal_session.h"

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

class Terminal : public TerminalLink {
 public:
  Terminal();
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  Terminal(Terminal&&) = delete;
  Terminal& operator=(Terminal&&) = delete;

  // Whether standard input and standard output are the console, decided once at start.
  bool input_is_terminal() const { return input_is_terminal_; }
  bool output_is_terminal() const { return output_is_terminal_; }
  // The terminal whose settings we change and where the screen is drawn (-1 for none).
  int tty_fd() const { return tty_fd_; }
  int screen_fd() const { return screen_fd_; }
  bool has_screen() const { return screen_fd_ >= 0; }

  // Remembers the settings now in force; they are what Restore puts back.
  void Remember();
  // What differs now from the settings remembered, by stty's names (see settings_changes.h).
  std::vector<std::string_view> ChangedSinceRemembered() const;
  // Raw mode, then the output restarted, should flow control have stopped it.
  void EnterRaw();
  void Restore();
  // Output stopped by a command's tcflow or by a Ctrl+S is let go again, in raw mode as well.
  void RestartOutput();

  // Writes the bytes to the screen (all of them where there is no screen); throws TerminalGone when the
  // terminal has hung up. Waits while the terminal takes them, reading what is typed meanwhile; once it
  // has taken nothing for kPatience it counts as stalled.
  Written Write(std::string_view bytes) override;
  static constexpr std::chrono::milliseconds kPatience{500};
  // Lets stopped output go; whether the screen takes output now.
  bool TakesOutput() override;

  // Bytes typed and not yet taken, without waiting: 0 when none. end_of_input is set at its end.
  std::size_t ReadAvailable(char* buffer, std::size_t size, bool& end_of_input);
  enum class Wake { kInputOrSignal, kInputOnly, kSignalOnly };
  // Waits until the timeout passes or, as `wake` says, standard input is readable or a signal that
  // needs dealing with (a resize, a continue) arrives. While the terminal is stalled the wait also ends
  // when it takes output again, and at least every kRestartEvery, to restart stopped output.
  void Wait(std::optional<std::chrono::milliseconds> timeout, Wake wake = Wake::kInputOrSignal);
  static constexpr std::chrono::milliseconds kRestartEvery{100};
  // Throws away what was typed and not yet read.
  void DiscardInput();
  // The terminal's size in rows and columns, 25 x 80 when it cannot tell.
  std::pair<int, int> Size() const override;

 private:
  bool SetAttributes(const termios& settings);
  // What is typed while a write waits, kept for ReadAvailable, so that the input never fills up.
  void TakeTyped();

  bool input_is_terminal_ = false;
  bool output_is_terminal_ = false;
  int tty_fd_ = -1;
  int screen_fd_ = -1;
  bool own_screen_fd_ = false;
  std::optional<termios> remembered_;
  std::optional<termios> raw_;  // our settings while they are in force
  bool stalled_ = false;        // the last write stalled, and the screen has taken nothing since
  std::string typed_;           // read while a write waited, from typed_taken_ on
  std::size_t typed_taken_ = 0;
};

}  // namespace console
