// The password kept secret: never shown nor passed on, no descriptor of the menu reaching a command,
// and no file written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/menu_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/robustness_session.h"
#include "tests/e2e/temp_dir.h"

namespace tests {
namespace {

using namespace robustness;  // NOLINT: the shared start, files and checks

// These tests run the menu with scripts that write down what they can see, or with a game that
// writes nothing, and then look for traces of the menu's secrets. Scripts and tests share the
// temporary directory, which is the menu's working directory. A script's file is read only after
// AwaitRepaintAfter has seen the menu painted again, since before that the script may still be
// writing. Every test leaves by the exit password, so that the way out is exercised too.
constexpr std::string_view kWrongPassword = "Wr0ng#Pw";

// PieceOfSecretIn looks for three bytes in a row, so a part counts as a leak as well: for
// "Wr0ng#Pw" already "Wr0" or "#Pw" would fail the test.
TEST(RobustSecret, PasswordIsNeitherShownNorPassedOn) {
  TempDir dir(kDirPrefix);
  // The game tells everything a child can learn: its environment, its arguments, and its
  // parent's (the interpreter's, or the menu's where the interpreter exec'd the script).
  WriteScript(dir, "spy.sh",
              "{ env; printf 'argv %s\\n' \"$0\" \"$@\"; tr '\\0' '\\n' </proc/$PPID/cmdline;"
              " tr '\\0' '\\n' </proc/$PPID/environ; } > spied; printf SPIEL");
  WriteFile(dir / kLaunchFile, LaunchLines("./spy.sh", kPassword, "true"));
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));

  ASSERT_NO_FATAL_FAILURE(TypeWrongPassword(session, kWrongPassword));
  // The wrong password is kept as the typed one while the game runs.
  session.Type("\r");
  ASSERT_TRUE(AwaitRepaintAfter(session, 1));

  const std::string spied = ReadFile(dir / "spied");
  // An empty or missing report would hold no secret either and pass the checks below, so the
  // script must first be shown to have run.
  ASSERT_NE(spied.find("argv ./spy.sh"), std::string::npos) << spied;
  const std::string menu_pid = std::to_string(session.pid());
  // Read while the menu is alive, as these entries vanish with the process.
  const std::string menu_environment = ReadFile("/proc/" + menu_pid + "/environ");
  const std::string menu_arguments = ReadFile("/proc/" + menu_pid + "/cmdline");
  for (const std::string_view secret : {kWrongPassword, kPassword}) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(PieceOfSecretIn(spied, secret), std::nullopt);
    EXPECT_EQ(PieceOfSecretIn(menu_environment, secret), std::nullopt);
    EXPECT_EQ(PieceOfSecretIn(menu_arguments, secret), std::nullopt);
  }
  EXPECT_EQ(PieceOfSecretIn(session.Output(), kWrongPassword), std::nullopt);

  LeaveWithPassword(session, kPassword);
  // Output is searched again after the end, because only now has the exit password been typed.
  EXPECT_EQ(PieceOfSecretIn(session.Output(), kPassword), std::nullopt);
  EXPECT_EQ(PieceOfSecretIn(session.Output(), kWrongPassword), std::nullopt);
}

// The lowest free number goes to the listing itself. If the menu let descriptor 3 through, ls
// would read with 4 and the file would end in "3\n4\n".
TEST(RobustSecret, NoDescriptorOfTheMenuReachesACommand) {
  TempDir dir(kDirPrefix);
  // ls lists its own descriptors: 0-2 and the one it reads the listing with.
  WriteScript(dir, "game.sh", "ls /proc/self/fd > game_fds; printf SPIEL");
  WriteScript(dir, "end.sh", "ls /proc/self/fd > end_fds; printf SPIEL");
  WriteFile(dir / kLaunchFile, LaunchLines("./game.sh", kPassword, "./end.sh"));
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  session.Type("\r");
  ASSERT_TRUE(AwaitRepaintAfter(session, 1));
  // Two steps down from the first entry reach the third, the end command, which is started
  // separately from the game and so is checked separately.
  session.Type(std::string(kDown) + std::string(kDown) + "\r");
  ASSERT_TRUE(AwaitRepaintAfter(session, 2));
  EXPECT_EQ(ReadFile(dir / "game_fds"), "0\n1\n2\n3\n");
  EXPECT_EQ(ReadFile(dir / "end_fds"), "0\n1\n2\n3\n");
  LeaveWithPassword(session, kPassword);
}

// What a write would change. The inode tells a file replaced by a rename, and the change time
// moves even when the modification time is set back. The access time is left out, since the menu
// has to read the file.
struct FileFacts {
  std::string contents;
  timespec modified;
  timespec changed;
  ino_t inode;
};

FileFacts FactsOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0);
  return {ReadFile(path), status.st_mtim, status.st_ctim, status.st_ino};
}

// The times are compared down to the nanosecond, field by field, as timespec has no comparison of
// its own. Writing the same bytes again would pass the first check but not these.
void ExpectSameFile(const FileFacts& before, const FileFacts& after) {
  EXPECT_EQ(after.contents, before.contents);
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
  EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
  EXPECT_EQ(after.changed.tv_sec, before.changed.tv_sec);
  EXPECT_EQ(after.changed.tv_nsec, before.changed.tv_nsec);
}

// Names in the directory itself, without descending. They are sorted because the iterator's order
// is unspecified and two listings are compared.
std::vector<std::string> Listing(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

TEST(RobustSecret, LaunchFileIsNeverWrittenNorAnyOtherFile) {
  TempDir dir(kDirPrefix);
  WriteScript(dir, "game.sh", "printf SPIEL");
  WriteFile(dir / kLaunchFile, LaunchLines("./game.sh", kPassword, "./game.sh"));
  // Taken before the menu starts, so that a write during its start would show as well.
  const FileFacts before = FactsOf(dir / kLaunchFile);
  PtySession session(RecordedMenu(dir));
  ASSERT_TRUE(AwaitMenu(session));
  // Listed only once the menu is up: the shell that starts it creates the file with the terminal's
  // settings here, and an earlier listing would lack it. The game prints its marker and writes no
  // file, so the list must stay the same.
  const std::vector<std::string> files = Listing(dir);

  session.Type("\r");  // the game
  ASSERT_TRUE(AwaitRepaintAfter(session, 1));
  ASSERT_NO_FATAL_FAILURE(TypeWrongPassword(session, kWrongPassword));
  session.Type(std::string(kDown) + std::string(kDown) + "\r");  // the end command
  ASSERT_TRUE(AwaitRepaintAfter(session, 2));
  ExpectSameFile(before, FactsOf(dir / kLaunchFile));

  LeaveWithPassword(session, kPassword);
  // Compared once more after the end, for a write made on the way out.
  ExpectSameFile(before, FactsOf(dir / kLaunchFile));
  EXPECT_EQ(Listing(dir), files);
}

}  // namespace
}  // namespace tests
