// Running a command line through the command interpreter, with the console handed over meanwhile.
#pragma once

#include <cstddef>

#include "console/caller_location.h"
#include "console/host/console.h"
#include "console/host/host_only.h"
#include "console/operator_record.h"
#include "console/text.h"

namespace console {

// The longest command line the interpreter takes.
inline constexpr std::size_t kMaxCommandLength = 124;

// Runs the line (code page 437) and returns when it has ended, whatever its outcome. An empty line
// starts the interpreter interactively. Error 5 for a line that is too long or an interpreter that
// cannot be started, error 7 when memory does not suffice to start it. Returns what the record keeps
// of the run.
CommandRecord RunCommand(Console& console, const Text& command_line, CallerLocation where = CallerLocation::Current());

}  // namespace console
