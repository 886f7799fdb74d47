// The operator's record: the lines that say what happened at the kiosk, made from a table of texts;
// each platform's host sends them to its system log.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/run_error.h"
#include "console/text.h"

namespace console {

// Who reads a line: the password's lines go where logins go, the rest to the user facility.
enum class RecordFacility { kAuthentication, kUser };
enum class RecordSeverity { kError, kNotice, kInfo };

enum class RecordEvent {
  kMenuStarted,
  kWrongPassword,
  kLeftByPassword,
  kCommandStarted,
  kCommandExited,
  kCommandKilled,
  kTerminalSetUpAgain,
  kLeftoversEnded,
  kErrorReported,
  kEndedNormally,
  kEndedAfterError,
  kEndedAtEndOfInput,
  kEndedBySignal,
};

// One row of the table: "{}" in the text stands for the next value, in order.
struct RecordTemplate {
  RecordEvent event;
  RecordFacility facility;
  RecordSeverity severity;
  std::string_view text;  // UTF-8
};

struct RecordLine {
  RecordFacility facility;
  RecordSeverity severity;
  std::string text;  // UTF-8, one line
  friend bool operator==(const RecordLine&, const RecordLine&) = default;
};

// Every row, in the order of RecordEvent.
std::span<const RecordTemplate> RecordTemplates();

// The event's line with the values put in for its "{}", in order; missing values leave "{}" empty.
RecordLine MakeRecordLine(RecordEvent event, std::initializer_list<std::string_view> values = {});

// How a command ended: with an exit status, or killed by a signal; and how long it ran.
struct CommandEnd {
  enum class How { kExited, kKilled };
  How how = How::kExited;
  int number = 0;  // the status, or the signal
  std::chrono::milliseconds took{0};
  friend bool operator==(const CommandEnd&, const CommandEnd&) = default;
};

// What a command run left for the record once it ended.
struct CommandRecord {
  std::optional<CommandEnd> end;                   // none when the menu ended while it ran
  std::vector<std::string_view> changed_settings;  // the terminal settings it left changed, stty's names
  int leftovers_ended = 0;                         // processes it left behind that the menu ended
};

RecordLine CommandStartedLine(const Text& command_line);
// Its end, then the set-up again if it changed the settings, then the leftovers if there were any.
std::vector<RecordLine> CommandEndedLines(const CommandRecord& record);
// Number, message and location of a fatal error, as its report gives them.
RecordLine ErrorReportedLine(uint16_t key, std::string_view module_name, CallSite site);
// The program's end: normally (`end` none), after a report, at the end of a redirected input (status
// below 128), or by a signal (status 128 + signal).
RecordLine ProgramEndedLine(const ProgramEnd* end);

}  // namespace console
