// The console of one program, taken over at start and given back at the end: the contract every
// platform's host implements and the programs use. Each platform defines Console::Parts, its take-over
// steps in order, and the members below; each step gives back its own when the console goes, in reverse.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "console/caller_location.h"
#include "console/host/host_only.h"
#include "console/key_source.h"
#include "console/operator_record.h"
#include "console/text.h"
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

  TextScreen& screen();
  bool input_is_console() const;
  bool output_is_console() const;

  // Where the program reads and waits: keys, and the events that want the screen drawn again (a new
  // window size, a continue after a stop), dealt with here and nowhere else. What the screen holds
  // (TextScreen::HoldChanges) is shown before each of them.
  KeyString PollKey() override;
  void WaitForKey() override;
  // Sleeps for at most `at_most`. An event that the console deals with ends the sleep at once and is
  // dealt with; typed keys do not end it.
  void Sleep(std::chrono::milliseconds at_most);
  void FlushTypeAhead();
  // Deals with what the console owes while no key is read: the events that want the screen drawn again
  // (a new window size, a continue after a stop) and, on a terminal that stalled, the whole screen once
  // it takes output again. So a poll may write: a program that only polls or only draws (the end
  // screen's passes) calls this between its steps, and the screen catches up without a key.
  void Service();
  // One keystroke, waited for, for the error report's prompt.
  void AwaitKeystroke();

  // Gives the console back for good; safe to call more than once.
  void Release() noexcept;

 private:
  // Hands the console to a command and takes it back afterwards, with the same steps; only running a
  // command does that (command_runner.h).
  friend CommandRecord RunCommand(Console& console, const Text& command_line, CallerLocation where);
  void HandOver();
  // The take-back tells which of the terminal's settings the command left changed (stty's names; none
  // on Windows).
  std::vector<std::string_view> TakeBack();

  struct Parts;
  std::unique_ptr<Parts> parts_;
  bool released_ = false;
};

// Where a program that keeps a record sends its lines; empty for one that keeps none.
using ProgramRecord = std::function<void(const RecordLine&)>;

// Runs a program's body on its console and returns the exit status: 0 after a normal end or a
// reported error, 255 after a low-level failure. The one place where the program's end is caught,
// and so where `record` gets a reported error and the end.
int RunProgram(std::string_view module_name, const std::function<void(Console&)>& body,
               const ProgramRecord& record = {});

}  // namespace console
