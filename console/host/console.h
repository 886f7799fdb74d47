// The console of one program: terminal, keyboard and text screen, taken over at start and given back.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>

#include "console/host/keyboard.h"
#include "console/host/terminal.h"
#include "console/host/terminal_screen.h"
#include "console/text_screen.h"

namespace console {

class Console {
 public:
  Console();
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  TextScreen& screen() { return screen_; }
  Keyboard& keyboard() { return keyboard_; }
  Terminal& terminal() { return terminal_; }

  // Hands the console to a command and takes it back afterwards.
  void HandOver();
  void TakeBack();
  // Gives the console back for good; safe to call more than once.
  void Release();
  // Sleeps for at most `at_most`. A signal that the console deals with (a resize, a continue) ends the
  // sleep at once and is dealt with; typed keys do not end it.
  void Sleep(std::chrono::milliseconds at_most);

 private:
  Terminal terminal_;
  Keyboard keyboard_;
  TerminalScreen output_;
  TextScreen screen_;
  bool released_ = false;
};

// Runs a program's body on its console and returns the exit status: 0 after a normal end or a
// reported error, 255 after a low-level failure. The one place where a fatal error is caught.
int RunProgram(std::string_view module_name, const std::function<void(Console&)>& body);

}  // namespace console
