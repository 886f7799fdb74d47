// Keyboard: key strings from the terminal (or the bytes of a redirected standard input), never waiting.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

#include "console/host/terminal.h"
#include "console/key_decoder.h"
#include "console/screen_cell.h"

namespace console {

// A redirected standard input ran out: the program ends as it does normally.
class InputExhausted : public std::exception {
 public:
  const char* what() const noexcept override { return "end of input"; }
};

class Keyboard {
 public:
  Keyboard(Terminal& terminal, KeyDialect dialect);
  // Gives the settings back also when the console's start fails after raw mode was entered.
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  KeyString PollKey();
  void FlushTypeAhead();
  // Sleeps until a key may be there: input readable, a pending Esc due, or a signal.
  void WaitForKey();
  // Asks the terminal where its cursor is; keys that arrive meanwhile stay queued.
  std::optional<CursorReport> AskCursorPosition(std::chrono::milliseconds patience);
  // Consumes one keystroke, waiting for it, for the error report's prompt.
  void AwaitKeystroke();

  void Suspend();
  void Resume();
  void Release();

  // Called whenever the wait is over, so that signals (resize, continue) are dealt with.
  void SetWakeHandler(std::function<void()> handler) { wake_handler_ = std::move(handler); }

 private:
  void ReadWaiting();
  std::optional<KeyString> NextKey();

  Terminal& terminal_;
  KeyDecoder decoder_;
  std::chrono::steady_clock::time_point last_input_;
  std::function<void()> wake_handler_;
};

}  // namespace console
