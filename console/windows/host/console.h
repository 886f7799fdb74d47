// The Windows console of one program, taken over at start and given back at the end: the members
// below are the take-over's steps in order, and each gives back its own step when the console goes.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "console/host/host_only.h"
#include "console/key_source.h"
#include "console/text_screen.h"
#include "console/windows/host/console_handles.h"
#include "console/windows/host/console_screen.h"
#include "console/windows/host/ctrl_bridge.h"
#include "console/windows/host/keyboard.h"

namespace console {

class Console : public KeySource {
 public:
  Console();
  ~Console() noexcept;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  Console(Console&&) = delete;
  Console& operator=(Console&&) = delete;

  TextScreen& screen() { return screen_; }
  const ConsoleHandles& handles() const { return handles_; }
  bool input_is_console() const { return handles_.input_is_console(); }
  bool output_is_console() const { return handles_.output_is_console(); }

  // Where the program reads and waits: keys, and a change of the window's size, dealt with here.
  KeyString PollKey() override;
  void WaitForKey() override;
  // Sleeps for at most `at_most`; a Ctrl+C or a change of the window's size ends it early. Typed keys
  // do not end it. What is held (HoldDraws) goes out first.
  void Sleep(std::chrono::milliseconds at_most);
  // Drawn cells wait for the next sleep, or any other output, and go out together with it.
  void HoldDraws() { output_.HoldDraws(); }
  void FlushTypeAhead();
  void Service();
  // One keystroke, waited for, for the error report's prompt.
  void AwaitKeystroke();

  // Hands the console to a command and takes it back afterwards, with the same members.
  void HandOver();
  void TakeBack();
  // Gives the console back for good; safe to call more than once.
  void Release() noexcept;

 private:
  // The modes and the cursor that a control event or a crash gives back.
  void ArmGiveBack();

  ConsoleHandles handles_;  // which handles are the console
  CtrlBridge ctrl_;         // from here on a closed window or a crash gives the console back
  Keyboard keyboard_;       // reads and translates key events
  ConsoleScreen output_;    // writes the grid's cells
  TextScreen screen_;       // the model, from the console's cursor on
  bool released_ = false;
};

// Runs a program's body on its console and returns the exit status: 0 after a normal end or a
// reported error, 255 after a low-level failure. The one place where the program's end is caught.
int RunProgram(std::string_view module_name, const std::function<void(Console&)>& body);

}  // namespace console
