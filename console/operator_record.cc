// The operator's record as one table of texts, and the few rules that pick and fill its rows.
#include "console/operator_record.h"

#include <array>
#include <cstdio>

#include "console/cp437.h"
#include "console/error_report.h"

namespace console {

namespace {

using enum RecordEvent;
using enum RecordFacility;
using enum RecordSeverity;

// MakeRecordLine takes a row by the event's numeric value, without a search. The number and order
// of the "{}" in a text must match the values its callers pass: kEndedAfterError takes the error
// number first, then the status.
constexpr std::array<RecordTemplate, 13> kTemplates = {{
    {kMenuStarted, kUser, kInfo, "Menü gestartet"},
    // Never the typed text, nor its length: only that it was wrong.
    {kWrongPassword, kAuthentication, kNotice, "falsches Passwort eingegeben"},
    {kLeftByPassword, kAuthentication, kNotice, "Menü mit dem Passwort verlassen"},
    {kCommandStarted, kUser, kInfo, "Befehl gestartet: {}"},
    {kCommandExited, kUser, kInfo, "Befehl beendet mit Status {} nach {} s"},
    {kCommandKilled, kUser, kInfo, "Befehl durch Signal {} beendet nach {} s"},
    {kTerminalSetUpAgain, kUser, kInfo, "Terminal nach dem Befehl neu eingerichtet, geändert vorgefunden: {}"},
    {kLeftoversEnded, kUser, kInfo, "Vom Befehl zurückgelassene Prozesse beendet: {}"},
    {kErrorReported, kUser, kError, "Fehler {} gemeldet: {}"},
    {kEndedNormally, kUser, kInfo, "Menü beendet mit Status 0"},
    {kEndedAfterError, kUser, kInfo, "Menü nach Fehler {} beendet mit Status {}"},
    {kEndedAtEndOfInput, kUser, kInfo, "Menü am Ende der umgeleiteten Eingabe beendet mit Status {}"},
    {kEndedBySignal, kUser, kInfo, "Menü durch Signal {} beendet mit Status {}"},
}};

// Compared at compile time, so a row out of place stops the build instead of logging another
// event's text.
constexpr bool InEventOrder() {
  for (std::size_t i = 0; i < kTemplates.size(); ++i) {
    if (static_cast<std::size_t>(kTemplates[i].event) != i) return false;
  }
  return true;
}
static_assert(InEventOrder(), "one row per event, in the order of RecordEvent");

// A value cannot break the line in two.
void AppendOnOneLine(std::string& line, std::string_view value) {
  // Each break becomes its own blank, so "a\r\nb" gets two blanks between a and b; ReportOnOneLine
  // leaves just one.
  for (const char c : value) line += (c == '\r' || c == '\n') ? ' ' : c;
}

// Seconds with three decimals and a decimal comma.
std::string Seconds(std::chrono::milliseconds took) {
  // A negative duration counts as 0, which also keeps a minus sign out of the remainder below.
  const long long ms = took.count() < 0 ? 0 : took.count();
  char text[32];
  // The remainder is padded to three digits: 12345 ms gives "12,345" and 50 ms gives "0,050".
  std::snprintf(text, sizeof text, "%lld,%03lld", ms / 1000, ms % 1000);
  return text;
}

// A numbered error by its number; a fatal condition or low-level failure by its whole key.
std::string ErrorNumberOf(uint16_t key) {
  // Key 0x1005 gives "5", while 0x9A03 falls through to the four hex digits "9A03".
  if ((key & 0xFF00) == kNumberedGroup) return std::to_string(key & 0xFF);
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(key));
  return text;
}

// The report on one line: its line breaks become blanks, none at either end.
std::string ReportOnOneLine(const Text& report) {
  std::string line;
  for (const char c : Utf8Of(report)) {
    const bool breaks = c == '\r' || c == '\n';
    // Skips a break at the start or after a blank, so CR LF leaves one blank: "R6003\r\n-
    // Ganzzahl" becomes "R6003 - Ganzzahl".
    if (breaks && (line.empty() || line.back() == ' ')) continue;
    line += breaks ? ' ' : c;
  }
  // A closing CR LF has left a single blank here, so one pop is enough.
  if (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

std::span<const RecordTemplate> RecordTemplates() { return kTemplates; }

RecordLine MakeRecordLine(RecordEvent event, std::initializer_list<std::string_view> values) {
  const RecordTemplate& row = kTemplates[static_cast<std::size_t>(event)];
  RecordLine line{row.facility, row.severity, {}};
  const auto* value = values.begin();
  std::string_view rest = row.text;
  // The search goes on only in the rest of the template, never in text already filled in, so a
  // "{}" inside a command line stays as it is. Surplus values are ignored.
  for (std::size_t hole = rest.find("{}"); hole != std::string_view::npos; hole = rest.find("{}")) {
    line.text.append(rest.substr(0, hole));
    if (value != values.end()) AppendOnOneLine(line.text, *value++);
    rest.remove_prefix(hole + 2);
  }
  // What follows the last "{}", or the whole text of a row that has none.
  line.text.append(rest);
  return line;
}

RecordLine CommandStartedLine(const Text& command_line) {
  return MakeRecordLine(kCommandStarted, {Utf8Of(command_line)});
}

std::vector<RecordLine> CommandEndedLines(const CommandRecord& record) {
  std::vector<RecordLine> lines;
  // Without an end this line is left out, but the two below can still follow.
  if (record.end) {
    const CommandEnd& end = *record.end;
    const RecordEvent event = end.how == CommandEnd::How::kKilled ? kCommandKilled : kCommandExited;
    lines.push_back(MakeRecordLine(event, {std::to_string(end.number), Seconds(end.took)}));
  }
  if (!record.changed_settings.empty()) {
    std::string names;
    // Joins the names with single blanks, none before the first.
    for (const std::string_view name : record.changed_settings) names.append(names.empty() ? "" : " ").append(name);
    lines.push_back(MakeRecordLine(kTerminalSetUpAgain, {names}));
  }
  if (record.leftovers_ended > 0) {
    lines.push_back(MakeRecordLine(kLeftoversEnded, {std::to_string(record.leftovers_ended)}));
  }
  return lines;
}

RecordLine ErrorReportedLine(uint16_t key, std::string_view module_name, CallSite site) {
  return MakeRecordLine(kErrorReported, {ErrorNumberOf(key), ReportOnOneLine(ReportText(key, module_name, site))});
}

RecordLine ProgramEndedLine(const ProgramEnd* end) {
  if (end == nullptr) return MakeRecordLine(kEndedNormally);
  const std::string status = std::to_string(end->status());
  // The type is asked before the status, so a fatal error is recorded with its key whatever its
  // status is.
  if (const auto* error = dynamic_cast<const FatalError*>(end)) {
    return MakeRecordLine(kEndedAfterError, {ErrorNumberOf(error->key()), status});
  }
  // Every other early end is a signal's, with 128 + its number as the status.
  if (end->status() < 128) return MakeRecordLine(kEndedAtEndOfInput, {status});
  // Status 130 is recorded as signal 2 with status 130.
  return MakeRecordLine(kEndedBySignal, {std::to_string(end->status() - 128), status});
}

}  // namespace console
