// The Windows command interpreter: found in the environment block in any letter case, and started with
// "/C" and the line exactly as given.
#include "console/wincon/interpreter_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tests {
namespace {

using console::EnvironmentValue;
using console::InterpreterCommandLine;
using std::string_view_literals::operator""sv;

// Lays entries out as a Windows environment block: a zero after each and one more to close, so
// {"PATH=x"} gives PATH=x and two zeros, and an empty list a single zero.
std::u16string Block(std::initializer_list<std::u16string> entries) {
  std::u16string block;
  for (const std::u16string& entry : entries) block += entry + u'\0';
  return block + u'\0';
}

TEST(InterpreterLineTest, TheInterpreterEntryIsFoundInAnyLetterCase) {
  const std::u16string block = Block({u"=C:=C:\\Spiele", u"ALLUSERSPROFILE=C:\\ProgramData",
                                      u"ComSpec=C:\\windows\\system32\\cmd.exe", u"COMSPEC=D:\\other.exe"});
  // Both ComSpec and COMSPEC are in the block; the first one wins, even over a later entry whose
  // case matches exactly.
  EXPECT_EQ(EnvironmentValue(block, u"COMSPEC"), u"C:\\windows\\system32\\cmd.exe");
  EXPECT_EQ(EnvironmentValue(block, u"comspec"), u"C:\\windows\\system32\\cmd.exe");
  // This name itself begins with '=', so the sign that ends a name must be looked for after the
  // first character.
  EXPECT_EQ(EnvironmentValue(block, u"=C:"), u"C:\\Spiele");
  // The whole name has to match: neither a shorter query nor, below, the longer COMSPECX counts.
  EXPECT_EQ(EnvironmentValue(block, u"COMSPE"), std::nullopt);
  EXPECT_EQ(EnvironmentValue(Block({u"COMSPECX=y", u"PATH=x"}), u"COMSPEC"), std::nullopt);
  // An entry with nothing after '=' is present but empty, which differs from nullopt for a missing
  // one.
  EXPECT_EQ(EnvironmentValue(Block({u"COMSPEC="}), u"COMSPEC"), u"");
  EXPECT_EQ(EnvironmentValue(Block({}), u"COMSPEC"), std::nullopt);
  // A block whose end was cut off still gives what it holds.
  EXPECT_EQ(EnvironmentValue(u"PATH=x\0ComSpec=c.exe"sv, u"COMSPEC"), u"c.exe");
}

TEST(InterpreterLineTest, TheLineFollowsSlashCAndOneBlankExactly) {
  const std::u16string cmd = u"C:\\windows\\system32\\cmd.exe";
  EXPECT_EQ(InterpreterCommandLine(cmd, "cd \\spiel "), u"\"C:\\windows\\system32\\cmd.exe\" /C cd \\spiel ");
  // A lone blank is not an empty line: /C stays, followed by the separator and the blank itself.
  EXPECT_EQ(InterpreterCommandLine(cmd, " "), u"\"C:\\windows\\system32\\cmd.exe\" /C  ");
  // Only the interpreter's path gains quotes; those in the line are neither doubled nor escaped.
  EXPECT_EQ(InterpreterCommandLine(cmd, "echo \"a,b\"\t"), u"\"C:\\windows\\system32\\cmd.exe\" /C echo \"a,b\"\t");
  // Empty: the interpreter alone, interactive.
  EXPECT_EQ(InterpreterCommandLine(cmd, ""), u"\"C:\\windows\\system32\\cmd.exe\"");
}

}  // namespace
}  // namespace tests
