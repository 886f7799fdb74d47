// The steps of running a command that each platform's host does its own way. RunCommand does them in
// this order: interrupts ignored, the console handed over, the command run, the console taken back,
// interrupts heeded again; from before the hand-over to after the take-back the terminal is in the
// user's settings, where Ctrl+C or Ctrl+\ typed as the command starts or ends would end the menu.
#pragma once

#include "console/host/console.h"
#include "console/host/host_only.h"
#include "console/operator_record.h"
#include "console/text.h"

namespace console {

enum class CommandOutcome { kRan, kOutOfMemory, kNotStarted };

struct CommandRun {
  CommandOutcome outcome = CommandOutcome::kRan;
  CommandRecord record;  // how it ended, for the record; RunCommand adds what the take-back found
};

// Whether the break keys' interrupts are ignored.
void SetInterruptsIgnored(bool ignored);
// Runs the line (code page 437, of an allowed length) through the interpreter on the console handed
// over, until it and what it left have ended; how the start went and how the command ended.
CommandRun RunHandedOver(Console& console, const Text& command_line);

}  // namespace console
