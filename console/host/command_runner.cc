// What running a command does the same way on every platform: the line's limit, the sequence around the
// command and the errors.
#include "console/host/command_runner.h"

#include <utility>

#include "console/host/command_host.h"
#include "console/run_error.h"

namespace console {

CommandRecord RunCommand(Console& console, const Text& command_line, CallerLocation where) {
  if (command_line.size() > kMaxCommandLength) RaiseError(ErrorNumber::kIllegalFunctionCall, where);
  SetInterruptsIgnored(true);
  console.HandOver();
  CommandRun run = RunHandedOver(console, command_line);
  run.record.changed_settings = console.TakeBack();
  SetInterruptsIgnored(false);
  switch (run.outcome) {
    case CommandOutcome::kRan:
      return std::move(run.record);
    case CommandOutcome::kOutOfMemory:
      RaiseError(ErrorNumber::kOutOfMemory, where);
    case CommandOutcome::kNotStarted:
      RaiseError(ErrorNumber::kIllegalFunctionCall, where);
  }
  return {};
}

}  // namespace console
