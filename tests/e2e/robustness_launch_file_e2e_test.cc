// Bad launch files: huge, sparse, endless lines, and a file replaced or deleted between two choices.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "tests/e2e/menu_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/robustness_session.h"
#include "tests/e2e/temp_dir.h"

namespace tests {
namespace {

using namespace robustness;  // NOLINT: the shared start, files and checks

// Each test lays out a launch file in a temporary directory of its own, starts the menu there on a
// pseudo-terminal and drives it by keys. The parameterized test calls one maker function per case,
// chooses the first entry and expects an error text, few bytes read and an exit with status 0. The
// other two begin with a usable file: one is padded to a gigabyte, the other is swapped and then
// removed while the menu runs.
constexpr off_t kGigabyte = off_t{1} << 30;
// Not a speed goal, a bound for a hang.
constexpr auto kHangBound = 30s;
// 1,048,576 bytes: a 1024th of the sparse file and a hundredth of the long line, so reading either
// to its end breaks the bound. The count covers the process's other reads too, so it cannot be set
// near the size of three lines.
constexpr uint64_t kMostBytesRead = 1 << 20;

// Opening a pipe for reading blocks until a writer comes, and none does here, so a plain blocking
// open would hang.
void MakeFifo(const TempDir& dir) { ASSERT_EQ(mkfifo((dir / kLaunchFile).c_str(), 0644), 0); }

void MakeDeviceLink(const TempDir& dir) { std::filesystem::create_symlink("/dev/zero", dir / kLaunchFile); }

// Growing the file leaves a hole that reads as zero bytes but takes up no disk space; `start`
// stays in front of it.
void MakeSparse(const std::string& path, std::string_view start, off_t size) {
  WriteFile(path, start);
  ASSERT_EQ(truncate(path.c_str(), size), 0);
}

// Byte 0 is dropped but counts toward the line's limit, so the reading stops there.
void MakeSparseGigabyte(const TempDir& dir) { MakeSparse(dir / kLaunchFile, "", kGigabyte); }

void MakeHundredMegabyteLine(const TempDir& dir) {
  std::ofstream out(dir / kLaunchFile, std::ios::binary);
  const std::string megabyte(1 << 20, 'x');
  // 100 times 1,048,576 bytes with no line end among them.
  for (int i = 0; i < 100; ++i) out.write(megabyte.data(), static_cast<std::streamsize>(megabyte.size()));
  ASSERT_TRUE(out);
}

struct BadFileCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  void (*make)(const TempDir&);
  const char32_t* report;
  bool reads_little;  // the menu must not have read more than kMostBytesRead
};

// The first two are no regular files and give the access error; the other two are regular files
// whose first line never ends within the limit, which gives the other report.
const BadFileCase kBadFiles[] = {
    {"named_pipe", MakeFifo, U"Pfad-/Datei-Zugriffsfehler in Modul QUASTART", true},
    {"link_to_dev_zero", MakeDeviceLink, U"Pfad-/Datei-Zugriffsfehler in Modul QUASTART", true},
    {"sparse_gigabyte", MakeSparseGigabyte, U"Unzul\u00e4ssiger Funktionsaufruf in Modul QUASTART", true},
    {"hundred_megabyte_line", MakeHundredMegabyteLine, U"Unzul\u00e4ssiger Funktionsaufruf in Modul QUASTART", true},
};

class RobustBadLaunchFile : public testing::TestWithParam<BadFileCase> {};

TEST_P(RobustBadLaunchFile, IsReportedWithoutHanging) {
  const BadFileCase& c = GetParam();
  TempDir dir(kDirPrefix);
  c.make(dir);
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  // Taken before Enter is typed, so that the time covers the whole way to the key prompt.
  const auto chosen = Clock::now();
  session.Type("\r");
  ASSERT_TRUE(session.WaitForText(13, 1, c.report, kHangBound));
  ASSERT_TRUE(session.WaitForText(15, 1, U"Beliebige Taste zum Fortsetzen dr\u00fccken", kTimeout));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - chosen);
  RecordProperty("report_after_ms", std::to_string(took.count()));
  std::cout << "[ launch   ] " << c.name << ": reported after " << took.count() << " ms" << std::endl;
  if (c.reads_little) {
    // Asked while the menu still waits for a key: once it has ended and been reaped, its /proc
    // entry is gone.
    EXPECT_LT(BytesRead(session.pid()), kMostBytesRead);
  }
  ASSERT_TRUE(AnswerKeyPrompt(session));
  EXPECT_EQ(session.ExitStatus(), 0);
  ExpectTerminalGivenBack(session, SttyBefore(dir));
}

INSTANTIATE_TEST_SUITE_P(Named, RobustBadLaunchFile, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFileCase>& case_info) { return case_info.param.name; });

TEST(RobustLaunchFile, HugeFileIsReadOnlyAsFarAsItsLinesNeed) {
  TempDir dir(kDirPrefix);
  // The three lines take 22 bytes (4 + 8 + 4 and three CR LF pairs); the zeros begin only after
  // the last line end.
  MakeSparse(dir / kLaunchFile, LaunchLines("true", kPassword, "true"), kGigabyte);
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  ASSERT_TRUE(OpenPasswordPrompt(session));
  EXPECT_LT(BytesRead(session.pid()), kMostBytesRead);
  // Leaving with status 0 shows that the password line was taken as written, in spite of the zeros
  // behind it.
  session.Type(std::string(kPassword) + "\r");
  ASSERT_TRUE(session.WaitForExit(kTimeout));
  EXPECT_EQ(session.ExitStatus(), 0);
}

TEST(RobustLaunchFile, ReplacedOrDeletedBetweenTwoChoices) {
  TempDir dir(kDirPrefix);
  constexpr std::string_view kFirstPassword = "eins#Pw1";
  // Each script adds its own letter to `runs`, which tells which one ran and how often; the marker
  // is what AwaitRepaintAfter counts.
  WriteScript(dir, "a.sh", "printf SPIEL; echo a >> runs");
  WriteScript(dir, "b.sh", "printf SPIEL; echo b >> runs");
  WriteFile(dir / kLaunchFile, LaunchLines("./a.sh", kFirstPassword, "true"));
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  session.Type("\r");
  ASSERT_TRUE(AwaitRepaintAfter(session, 1));
  EXPECT_EQ(ReadFile(dir / "runs"), "a\n");

  // Replaced as an editor saves: a new file renamed over the old one.
  WriteFile(dir / "quamenu.new", LaunchLines("./b.sh", kPassword, "true"));
  // The rename gives the name to another inode. A menu that kept the first file open, or
  // remembered its lines, would run a.sh again and leave "a\na\n".
  std::filesystem::rename(dir / "quamenu.new", dir / kLaunchFile);
  session.Type("\r");
  ASSERT_TRUE(AwaitRepaintAfter(session, 2));
  EXPECT_EQ(ReadFile(dir / "runs"), "a\nb\n");
  // The first file's password no longer lets anybody out.
  ASSERT_NO_FATAL_FAILURE(TypeWrongPassword(session, kFirstPassword));
  // No status yet means that the menu is still running.
  EXPECT_FALSE(session.ExitStatus());

  std::filesystem::remove(dir / kLaunchFile);
  session.Type("\r");
  ASSERT_TRUE(session.WaitForText(13, 1, U"Datei nicht gefunden in Modul QUASTART", kTimeout));
  ASSERT_TRUE(AnswerKeyPrompt(session));
  EXPECT_EQ(session.ExitStatus(), 0);
  // Unchanged, so the failed choice did not fall back on a command read earlier.
  EXPECT_EQ(ReadFile(dir / "runs"), "a\nb\n");
}

}  // namespace
}  // namespace tests
