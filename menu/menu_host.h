// What the menu's actions need from the world: keys, the launch file and the command interpreter.
#pragma once

#include "console/text.h"
#include "menu/key_source.h"
#include "menu/launch_file.h"

namespace menu {

class MenuHost : public KeySource {
 public:
  virtual LaunchEntries ReadLaunchFile() = 0;
  // Runs one command line with the console handed over; returns when it has ended.
  virtual void RunCommand(const console::Text& command_line) = 0;
  virtual void FlushTypeAhead() = 0;
};

}  // namespace menu
