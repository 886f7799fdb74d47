// The fatal error report: its exact bytes per group, the prompt, the exit status, the file form.
#include "console/error_report.h"

#include <gtest/gtest.h>

#include <string>

#include "console/cp437.h"
#include "console/message_catalogue.h"
#include "console/run_error.h"

namespace tests {
namespace {

using console::CallSite;
using console::ReportText;

TEST(ErrorReportTest, ReportBytesFollowTheKeysGroup) {
  struct Case {
    uint16_t key;
    const char* module_name;
    CallSite site;
    std::string expected;
  };
  // clang-format off
  const Case cases[] = {
      {0x1035, "QUASTART", {0xBEEF, 0x002A},
       "\r\nDatei nicht gefunden in Modul QUASTART an Adresse BEEF:002A\r\n"},
      {0x1035, "QUAFINAL", {0x0A0B, 0x0007},
       "\r\nDatei nicht gefunden in Modul QUAFINAL an Adresse 0A0B:0007\r\n"},
      {0x100F, "QUASTART", {0x0000, 0xFFFF},
       "\r\nFehler kann nicht ausgegeben werden in Modul QUASTART an Adresse 0000:FFFF\r\n"},
      {0x10FF, "QUAFINAL", {0x1234, 0x00C8},
       "\r\nFehler kann nicht ausgegeben werden in Modul QUAFINAL an Adresse 1234:00C8\r\n"},
      {0x100E, "QUASTART", {0xABCD, 0x0100},
       "\r\nPlatz f\x81r Zeichenkette nicht ausreichend in Modul QUASTART an Adresse ABCD:0100\r\n"},
      {0x9000, "QUASTART", {0x00FF, 0x0010},
       "\r\nZeichenkettenbereich besch\x84" "digt in Modul QUASTART an Adresse 00FF:0010\r\n"},
      // The 0x94 text ends in " in " itself and runs on into the module.
      {0x9400, "QUAFINAL", {0xF00D, 0x0001},
       "\r\nKeine Zeilennummer in Modul QUAFINAL an Adresse F00D:0001\r\n"},
      {0x9802, "QUASTART", {0xBEEF, 0x002A}, "\r\nSpeicherkapazit\x84t reicht nicht aus\r\n"},
      {0x9A00, "QUASTART", {0xBEEF, 0x002A}, "\r\nLaufzeitfehler R6000\r\n- Stapel\x81" "berlauf\r\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << c.key << " " << c.module_name);
    EXPECT_EQ(ReportText(c.key, c.module_name, c.site), c.expected);
  }
}

// Each raise carries its group's key and the line it was called from; the file's number does not
// depend on the folder the file was built from.
TEST(ErrorReportTest, RaisesCarryTheKeyAndTheCallSite) {
  struct Case {
    void (*raise)();
    uint16_t key;
  };
  const Case cases[] = {
      {[] { console::RaiseError(53); }, 0x1035},
      {[] { console::RaiseError(console::ErrorNumber::kIllegalFunctionCall); }, 0x1005},
      {[] { console::RaiseFatal(0x9000); }, 0x9000},
      {[] { console::RaiseLowLevel(0); }, 0x9A00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    try {
      c.raise();
      ADD_FAILURE() << "no error raised";
    } catch (const console::FatalError& error) {
      EXPECT_EQ(error.key(), c.key);
      EXPECT_EQ(error.site().file, console::CallSiteOf(console::CallerLocation::Current()).file);
      EXPECT_GT(error.site().line, 0);
    }
  }
  const CallSite here = console::CallSiteOf(console::CallerLocation::Current("/a/b/error_report_test.cc", 7));
  EXPECT_EQ(here.file, console::CallSiteOf(console::CallerLocation::Current("error_report_test.cc", 9)).file);
  EXPECT_EQ(here.line, 7);
}

TEST(ErrorReportTest, PromptAndExitStatusFollowTheGroup) {
  struct Case {
    uint16_t key;
    bool prompt;
    int status;
  };
  const Case cases[] = {
      {0x0000, false, 0},  // normal end
      {0x1005, true, 0},  {0x10FF, true, 0},  {0x9007, true, 0},    {0x9400, true, 0},
      {0x9800, false, 0}, {0x9804, false, 0}, {0x9A00, false, 255}, {0x9A0F, false, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << c.key);
    EXPECT_EQ(console::WantsKeyPrompt(c.key), c.prompt);
    EXPECT_EQ(console::ExitStatusFor(c.key), c.status);
  }
}

TEST(ErrorReportTest, KeyPromptStartsOnANewLine) {
  EXPECT_EQ(console::KeyPromptText(),
            "\r\nBeliebige Taste zum Fortsetzen dr\x81"
            "cken");
}

TEST(ErrorReportTest, FileFormIsUtf8WithLineEndsKept) {
  EXPECT_EQ(console::Utf8Of(ReportText(0x9A00, "QUASTART", {})),
            "\r\nLaufzeitfehler R6000\r\n- Stapel\u00fc"
            "berlauf\r\n");
}

// Off the screen a report's codes below 0x80 are ASCII; on it, codes 1-31 and 127 are PC glyphs. No
// report holds such a code but CR and LF, so that it reads the same in a file as on the screen.
TEST(ErrorReportTest, NoReportHoldsALowCodeButLineEnds) {
  for (const console::CatalogueEntry& entry : console::CatalogueEntries()) {
    for (const char* module_name : {"QUASTART", "QUAFINAL"}) {
      const console::Text report = ReportText(entry.key, module_name, {0xABCD, 0x0129});
      SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << entry.key << " " << module_name);
      for (const char code : report) {
        const auto byte = static_cast<unsigned char>(code);
        EXPECT_TRUE(code == '\r' || code == '\n' || (byte >= 0x20 && byte != 0x7F)) << static_cast<int>(byte);
      }
    }
  }
}

}  // namespace
}  // namespace tests
