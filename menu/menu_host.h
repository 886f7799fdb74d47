// What the menu's actions need from the world: keys, the launch file and the command interpreter.
#pragma once

#include "console/caller_location.h"
#include "console/key_source.h"
#include "console/text.h"
#include "menu/launch_file.h"

namespace menu {

// `where` is the action's own call, which a fatal error reports as its address.
class MenuHost : public console::KeySource {
 public:
  virtual LaunchEntries ReadLaunchFile(console::CallerLocation where = console::CallerLocation::Current()) = 0;
  // Runs one command line with the console handed over; returns when it has ended.
  virtual void RunCommand(const console::Text& command_line,
                          console::CallerLocation where = console::CallerLocation::Current()) = 0;
  virtual void FlushTypeAhead() = 0;
};

}  // namespace menu
