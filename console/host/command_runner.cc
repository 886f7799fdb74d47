// What running a command does the same way on every platform: the line's limit, the sequence around the
// command and the errors.
#include "console/host/command_runner.h"

#include "console/host/command_host.h"
#include "console/run_error.h"

namespace console {

void RunCommand(Console& console, const Text& command_line, CallerLocation where) {
  if (command_line.size() > kMaxCommandLength) RaiseError(ErrorNumber::kIllegalFunctionCall, where);
  SetInterruptsIgnored(true);
  console.HandOver();
  const CommandOutcome outcome = RunHandedOver(console, command_line);
  console.TakeBack();
  SetInterruptsIgnored(false);
  switch (outcome) {
    case CommandOutcome::kRan:
      return;
    case CommandOutcome::kOutOfMemory:
      RaiseError(ErrorNumber::kOutOfMemory, where);
    case CommandOutcome::kNotStarted:
      RaiseError(ErrorNumber::kIllegalFunctionCall, where);
  }
}

}  // namespace console
