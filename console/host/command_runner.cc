// What running a command does the same way on every platform: the line's limit and the errors.
#include "console/host/command_runner.h"

#include "console/host/command_host.h"
#include "console/run_error.h"

namespace console {

void RunCommand(Console& console, const Text& command_line, CallerLocation where) {
  if (command_line.size() > kMaxCommandLength) RaiseError(ErrorNumber::kIllegalFunctionCall, where);
  switch (RunHandedOver(console, command_line)) {
    case CommandOutcome::kRan:
      return;
    case CommandOutcome::kOutOfMemory:
      RaiseError(ErrorNumber::kOutOfMemory, where);
    case CommandOutcome::kNotStarted:
      RaiseError(ErrorNumber::kIllegalFunctionCall, where);
  }
}

}  // namespace console
