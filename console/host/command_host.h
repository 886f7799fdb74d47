// The step of running a command that each platform's host does its own way.
#pragma once

#include "console/host/console.h"
#include "console/host/host_only.h"
#include "console/operator_record.h"
#include "console/text.h"

namespace console {

enum class CommandOutcome { kRan, kOutOfMemory, kNotStarted };

struct CommandRun {
  CommandOutcome outcome = CommandOutcome::kRan;
  CommandRecord record;  // how it ended and what the take-back found, for the record
};

// Hands the console over, runs the line (code page 437, of an allowed length) through the interpreter
// until it has ended and takes the console back; how the start went and how the command ended.
CommandRun RunHandedOver(Console& console, const Text& command_line);

}  // namespace console
