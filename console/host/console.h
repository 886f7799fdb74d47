// The console of one program, taken over at start and given back at the end: the members below are
// the take-over's steps in order, and each gives back its own step when the console goes, in reverse.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>

#include "console/host/host_only.h"
#include "console/host/keyboard.h"
#include "console/host/mode_guard.h"
#include "console/host/raw_mode.h"
#include "console/host/signal_bridge.h"
#include "console/host/terminal.h"
#include "console/host/terminal_probe.h"
#include "console/host/terminal_screen.h"
#include "console/key_source.h"
#include "console/terminal_profile.h"
#include "console/text_screen.h"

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
  Terminal& terminal() { return terminal_; }
  bool input_is_console() const { return terminal_.input_is_terminal(); }
  bool output_is_console() const { return terminal_.output_is_terminal(); }

  // Where the program reads and waits: keys, and the signals that want the screen drawn again (a
  // resize, a continue after a stop), dealt with here and nowhere else.
  KeyString PollKey() override;
  void WaitForKey() override;
  // Sleeps for at most `at_most`. A signal that the console deals with (a resize, a continue) ends the
  // sleep at once and is dealt with; typed keys do not end it.
  // What is held (HoldDraws) goes out first.
  void Sleep(std::chrono::milliseconds at_most);
  // Drawn cells wait for the next sleep, or any other output, and go out in one write with it.
  void HoldDraws() { output_.HoldDraws(); }
  void FlushTypeAhead();
  void Service();
  // One keystroke, waited for, for the error report's prompt.
  void AwaitKeystroke();

  // Where the terminal's cursor is, as a grid position, if it tells.
  std::optional<CursorPosition> AskCursor();

  // Hands the console to a command and takes it back afterwards, with the same members.
  void HandOver();
  void TakeBack();
  // Gives the console back for good; safe to call more than once.
  void Release() noexcept;

 private:
  Terminal terminal_;        // which descriptors are the console
  SignalBridge signals_;     // from here on any signal gives the terminal back
  TerminalProfile profile_;  // what TERM says the terminal shows and accepts
  RawMode raw_;              // the user's settings remembered, raw mode entered
  ModeGuard modes_;          // the reset handed to the handlers; the set-up goes with the first output
  Keyboard keyboard_;        // reads and decodes keys
  GlyphTable glyphs_;        // how each code is drawn
  TerminalProbe probe_;      // what the terminal answered, before anything is drawn
  TerminalScreen output_;    // renders the grid
  TextScreen screen_;        // the model, from the console's cursor on
  bool released_ = false;

  std::optional<CursorPosition> StartCursor() const;
};

// Runs a program's body on its console and returns the exit status: 0 after a normal end or a
// reported error, 255 after a low-level failure. The one place where the program's end is caught.
int RunProgram(std::string_view module_name, const std::function<void(Console&)>& body);

}  // namespace console
