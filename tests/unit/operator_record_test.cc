// The operator's record: each event's line as a whole, the lines a command's end makes, and the errors'.
#include "console/operator_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/error_report.h"

namespace tests {
namespace {

using console::CommandEnd;
using console::CommandRecord;
using console::RecordEvent;
using console::RecordFacility;
using console::RecordLine;
using console::RecordSeverity;

constexpr RecordFacility kAuth = RecordFacility::kAuthentication;
constexpr RecordFacility kUser = RecordFacility::kUser;

// The made line is computed while the table is being built; the loop only compares it.
struct LineCase {
  const char* name;
  RecordLine made;
  RecordLine expected;
};

TEST(OperatorRecord, EachEventMakesItsWholeLine) {
  using enum RecordEvent;
  using console::MakeRecordLine;
  // A line break in a value would split one event over two lines, so each one turns into a space:
  // "a\nb\rc" gives "a b c". With only "3" given, the second place stays empty and two spaces
  // remain before the "s". The wrong-password text has no place for a value, so the "geheim"
  // passed in must not show up.
  const LineCase cases[] = {
      {"start", MakeRecordLine(kMenuStarted), {kUser, RecordSeverity::kInfo, "Menü gestartet"}},
      {"wrong password, values ignored",
       MakeRecordLine(kWrongPassword, {"geheim"}),
       {kAuth, RecordSeverity::kNotice, "falsches Passwort eingegeben"}},
      {"exit", MakeRecordLine(kLeftByPassword), {kAuth, RecordSeverity::kNotice, "Menü mit dem Passwort verlassen"}},
      {"a value cannot break the line",
       MakeRecordLine(kCommandStarted, {"a\nb\rc"}),
       {kUser, RecordSeverity::kInfo, "Befehl gestartet: a b c"}},
      {"a missing value leaves its place empty",
       MakeRecordLine(kCommandExited, {"3"}),
       {kUser, RecordSeverity::kInfo, "Befehl beendet mit Status 3 nach  s"}},
      {"values in order",
       MakeRecordLine(kEndedBySignal, {"15", "143"}),
       {kUser, RecordSeverity::kInfo, "Menü durch Signal 15 beendet mit Status 143"}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares facility, severity and text together; the text is printed because it tells best
    // which line went wrong.
    EXPECT_EQ(c.made, c.expected) << c.made.text;
  }
}

TEST(OperatorRecord, OnlyThePasswordsLinesGoWhereLoginsGo) {
  for (const console::RecordTemplate& row : console::RecordTemplates()) {
    // The comparison below works both ways: these two events must use the authentication facility
    // and every other row must not. A new event in the table is therefore held to the user
    // facility unless it is named here.
    const bool password = row.event == RecordEvent::kWrongPassword || row.event == RecordEvent::kLeftByPassword;
    EXPECT_EQ(row.facility == kAuth, password) << row.text;
  }
}

// The record holds, in order, how the command ended, the terminal settings found changed and the
// number of processes left behind. An empty record makes no lines at all.
struct CommandCase {
  const char* name;
  CommandRecord record;
  std::vector<std::string> lines;
};

TEST(OperatorRecord, ACommandsEndSaysOnlyWhatHappened) {
  using std::chrono::milliseconds;
  // Durations are given in milliseconds and shown as seconds with a decimal comma and three padded
  // digits: 5 becomes 0,005 and 1234 becomes 1,234. Long runs stay in seconds, so 3723004 is
  // 3723,004 and not hours and minutes.
  const CommandCase cases[] = {
      {"ended by the menu's own end, nothing left", {}, {}},
      {"exit status",
       {CommandEnd{CommandEnd::How::kExited, 3, milliseconds(1234)}, {}, 0},
       {"Befehl beendet mit Status 3 nach 1,234 s"}},
      {"signal",
       {CommandEnd{CommandEnd::How::kKilled, 9, milliseconds(5)}, {}, 0},
       {"Befehl durch Signal 9 beendet nach 0,005 s"}},
      {"long run",
       {CommandEnd{CommandEnd::How::kExited, 0, milliseconds(3723004)}, {}, 0},
       {"Befehl beendet mit Status 0 nach 3723,004 s"}},
      {"settings and leftovers, in that order",
       {CommandEnd{CommandEnd::How::kExited, 0, milliseconds(20)}, {"-echo", "tostop", "intr"}, 2},
       {"Befehl beendet mit Status 0 nach 0,020 s",
        "Terminal nach dem Befehl neu eingerichtet, geändert vorgefunden: -echo tostop intr",
        "Vom Befehl zurückgelassene Prozesse beendet: 2"}},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> texts;
    // Texts are gathered in the order returned, so the comparison after the loop also catches a
    // missing, extra or swapped line.
    for (const RecordLine& line : console::CommandEndedLines(c.record)) {
      EXPECT_EQ(line.facility, kUser);
      texts.push_back(line.text);
    }
    EXPECT_EQ(texts, c.lines);
  }
}

TEST(OperatorRecord, AnErrorIsNamedByNumberWithItsReportOnOneLine) {
  // Both halves of the address are printed as four hex digits, which is why 0x0023 keeps its
  // leading zeros in the expected text.
  const console::CallSite site{0x6F2A, 0x0023};
  // The number shown is the low byte of the key in decimal: 0x1035 gives 0x35, which is 53, and
  // 0x1005 gives 5.
  const RecordLine numbered = console::ErrorReportedLine(0x1035, "QUASTART", site);
  EXPECT_EQ(numbered, (RecordLine{kUser, RecordSeverity::kError,
                                  "Fehler 53 gemeldet: Datei nicht gefunden in Modul QUASTART an Adresse 6F2A:0023"}));
  // The umlaut of the code page 437 text arrives in UTF-8.
  EXPECT_EQ(console::ErrorReportedLine(0x1005, "QUASTART", site).text,
            "Fehler 5 gemeldet: Unzulässiger Funktionsaufruf in Modul QUASTART an Adresse 6F2A:0023");
  // A low-level failure has no number of its own: its key stands in.
  const std::string low = console::ErrorReportedLine(console::kStackOverflowKey, "QUASTART", {}).text;
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // check; the wording after the code is left open.
  EXPECT_EQ(low.rfind("Fehler 9A00 gemeldet: Laufzeitfehler R6000", 0), 0u) << low;
  // The catalogue's low-level texts contain line breaks of their own, and none of them may reach
  // the record.
  EXPECT_EQ(low.find_first_of("\r\n"), std::string::npos) << low;
}

TEST(OperatorRecord, TheProgramsEndSaysHow) {
  // A null pointer stands for the ordinary end, with no exception behind it.
  EXPECT_EQ(console::ProgramEndedLine(nullptr).text, "Menü beendet mit Status 0");
  // The status stays 0 even after a fatal error, so the error number in the text is what tells
  // this end from an ordinary one.
  const console::FatalError error(0x1035, {});
  EXPECT_EQ(console::ProgramEndedLine(&error).text, "Menü nach Fehler 53 beendet mit Status 0");
  // Also status 0, but passed as an object: the line must then name the end of the redirected
  // input instead of reading like the null case.
  const console::ProgramEnd input_ran_out(0);
  EXPECT_EQ(console::ProgramEndedLine(&input_ran_out).text,
            "Menü am Ende der umgeleiteten Eingabe beendet mit Status 0");
  // A status above 128 is read as 128 plus the signal number, so 129 names signal 1, just as 143
  // goes with signal 15 in the table above.
  const console::ProgramEnd hang_up(129);
  EXPECT_EQ(console::ProgramEndedLine(&hang_up).text, "Menü durch Signal 1 beendet mit Status 129");
}

}  // namespace
}  // namespace tests
