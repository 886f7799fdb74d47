// What the menu's actions need from the world: keys, the launch file, the command interpreter and the
// operator's record.
#pragma once

#include <chrono>

#include "console/caller_location.h"
#include "console/key_source.h"
#include "console/operator_record.h"
#include "console/text.h"
#include "menu/launch_file.h"

namespace menu {

// `where` is the action's own call, which a fatal error reports as its address; the callers' defaults
// stay out of the virtual functions, which every host implements.
class MenuHost : public console::KeySource {
 public:
  LaunchEntries ReadLaunchFile(console::CallerLocation where = console::CallerLocation::Current()) {
    return ReadLaunchFileFor(where);
  }
  // Runs one command line with the console handed over; returns when it has ended.
  void RunCommand(const console::Text& command_line,
                  console::CallerLocation where = console::CallerLocation::Current()) {
    RunCommandFor(command_line, where);
  }
  virtual void FlushTypeAhead() = 0;
  // Waits at least `at_least`, the screen kept up; keys typed meanwhile stay in the type-ahead.
  virtual void Pause(std::chrono::milliseconds at_least) = 0;
  // One line of the operator's record.
  virtual void Record(const console::RecordLine& line) = 0;

 private:
  virtual LaunchEntries ReadLaunchFileFor(console::CallerLocation where) = 0;
  virtual void RunCommandFor(const console::Text& command_line, console::CallerLocation where) = 0;
};

}  // namespace menu
