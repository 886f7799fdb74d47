// The operator's record of a whole session on the real quastart: what reaches the system log, read
// from a socket of the test's own that stands in for /dev/log in the menu's own mount namespace.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_driver.h"
#include "tests/e2e/menu_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/temp_dir.h"

namespace tests {
namespace {

using namespace e2e;  // NOLINT: the shared driver

constexpr const char* kUnshare = "/usr/bin/unshare";
constexpr const char* kPassword = "geheim7";
constexpr const char* kWrongPassword = "xqzw1";
// syslog's priorities: facility * 8 + severity.
constexpr int kUserInfo = 1 * 8 + 6;
constexpr int kUserError = 1 * 8 + 3;
constexpr int kAuthprivNotice = 10 * 8 + 5;

bool Digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "<PRI>Mmm dd hh:mm:ss rest" as syslog(3) sends it, the stamp made "TIME".
std::string WithoutStamp(const std::string& line) {
  const std::size_t close = line.find('>');
  constexpr std::size_t kStamp = 16;  // "Jan  3 18:27:58 "
  if (close == std::string::npos || line.size() < close + 1 + kStamp) return line;
  const std::string_view stamp = std::string_view(line).substr(close + 1, kStamp);
  const bool shaped = stamp[3] == ' ' && stamp[6] == ' ' && stamp[9] == ':' && stamp[12] == ':' && stamp[15] == ' ';
  if (!shaped) return line;
  return line.substr(0, close + 1) + "TIME " + line.substr(close + 1 + kStamp);
}

// " nach 1,234 s" at the end made " nach D s".
std::string WithoutDuration(const std::string& line) {
  const std::size_t at = line.rfind(" nach ");
  if (at == std::string::npos || !line.ends_with(" s")) return line;
  const std::string_view seconds = std::string_view(line).substr(at + 6, line.size() - at - 8);
  const std::size_t comma = seconds.find(',');
  if (comma == std::string_view::npos || !Digits(seconds.substr(0, comma)) || seconds.size() - comma != 4 ||
      !Digits(seconds.substr(comma + 1))) {
    return line;
  }
  return line.substr(0, at) + " nach D s";
}

// A datagram socket bound in the test's folder: what the menu sends to /dev/log lands here.
class LogSocket {
 public:
  explicit LogSocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
             chmod(path.c_str(), 0666) == 0;
  }
  ~LogSocket() {
    if (fd_ >= 0) close(fd_);
  }
  LogSocket(const LogSocket&) = delete;
  LogSocket& operator=(const LogSocket&) = delete;

  bool bound() const { return bound_; }
  // Every datagram that arrived since the last call, one line each.
  void Collect(std::vector<std::string>& lines) const {
    char buffer[4096];
    for (ssize_t got; (got = recv(fd_, buffer, sizeof buffer, 0)) >= 0;) lines.emplace_back(buffer, got);
  }

 private:
  int fd_;
  bool bound_ = false;
};

class OperatorRecord : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0 || !std::filesystem::exists(kUnshare) ||
        std::system("/usr/bin/unshare -m true >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "the record is read in a mount namespace of the menu's own: run as root with unshare -m";
    }
    ASSERT_TRUE(log_.bound());
    Script("status3", "exit 3");
    Script("killed", "exit 0");  // the interpreter below kills itself instead
    Script("leaves", "stty -echo tostop\nsleep 600 &");
    // The interpreter: it kills itself for ./killed, so that the menu's own child ends by a signal.
    Script("comspec", "[ \"$2\" = ./killed ] && kill -KILL $$\nexec /bin/sh \"$@\"");
  }

  void Script(const std::string& name, const std::string& body) const {
    dir_.Write(name, "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(dir_ / name, std::filesystem::perms::owner_all);
  }
  void WriteLaunchFile(const std::string& game) const {
    dir_.Write("quamenu.dat", game + "\r\n" + kPassword + "\r\n./status3\r\n");
  }

  // The menu with /dev/log replaced, its first paint awaited.
  PtySession& Start() {
    PtyOptions options;
    options.argv = {kUnshare, "-m", WITH_PRIVATE_LOG_PATH, dir_ / "log.sock", QUASTART_PATH};
    options.env = EnvironmentWith(TerminalEnvironment("xterm-256color"),
                                  {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "COMSPEC=" + (dir_ / "comspec")});
    options.cwd = dir_.path();
    session_.emplace(options);
    EXPECT_TRUE(menu_session::AwaitMenu(*session_)) << menu_session::MenuDifferences(*session_, 1);
    return *session_;
  }

  // Until the record holds `count` lines; each step of the session waits for its own.
  bool AwaitLines(std::size_t count) {
    return PollUntil(*session_, [&] {
      log_.Collect(lines_);
      return lines_.size() >= count;
    });
  }

  // Runs the game line once and waits for the menu and the record's `lines` in all.
  void RunGame(const std::string& game, std::size_t lines) {
    WriteLaunchFile(game);
    session_->Type("\r");
    ASSERT_TRUE(AwaitLines(lines)) << Joined();
    ASSERT_TRUE(menu_session::AwaitMenu(*session_)) << menu_session::MenuDifferences(*session_, 1);
  }

  std::string Joined() const {
    std::string all;
    for (const std::string& line : lines_) all += line + "\n";
    return all;
  }

  // Each line as it arrived, its time stamp and a command's duration, which vary, made fixed.
  std::vector<std::string> Normalized() const {
    std::vector<std::string> normalized;
    for (const std::string& line : lines_) normalized.push_back(WithoutDuration(WithoutStamp(line)));
    return normalized;
  }

  TempDir dir_{"qua_record"};
  LogSocket log_{dir_ / "log.sock"};
  std::optional<PtySession> session_;
  std::vector<std::string> lines_;
};

std::string Line(int priority, pid_t pid, const std::string& text) {
  return "<" + std::to_string(priority) + ">TIME quastart[" + std::to_string(pid) + "]: " + text;
}

TEST_F(OperatorRecord, ASessionLeavesOneLinePerEventAndNeverThePassword) {
  WriteLaunchFile("./status3");
  const pid_t first = Start().pid();
  ASSERT_TRUE(AwaitLines(1)) << Joined();

  ASSERT_TRUE(OpenPasswordPrompt(*session_));
  session_->Type(std::string(kWrongPassword) + "\r");
  ASSERT_TRUE(AwaitLines(2)) << Joined();
  ASSERT_TRUE(menu_session::AwaitMenu(*session_));

  ASSERT_NO_FATAL_FAILURE(RunGame("./status3", 4));
  ASSERT_NO_FATAL_FAILURE(RunGame("./killed", 6));
  ASSERT_NO_FATAL_FAILURE(RunGame("./leaves", 10));

  // No launch file: the report, a key, and the menu is gone.
  std::filesystem::remove(dir_ / "quamenu.dat");
  session_->Type("\r");
  ASSERT_TRUE(
      session_->WaitFor([&] { return ScreenShows(*session_, "Datei nicht gefunden in Modul QUASTART"); }, kTimeout));
  // The address as the report shows it.
  std::string address;
  for (int row = 1; row <= kRows && address.empty(); ++row) {
    const std::string text = session_->RowUtf8(row);
    const std::size_t at = text.find(" an Adresse ");
    if (at != std::string::npos) address = text.substr(at + 12, 9);
  }
  ASSERT_TRUE(AnswerKeyPrompt(*session_));
  ASSERT_TRUE(AwaitLines(12)) << Joined();

  // Again, and out with the password.
  WriteLaunchFile("./status3");
  const pid_t second = Start().pid();
  ASSERT_TRUE(OpenPasswordPrompt(*session_));
  session_->Type(std::string(kPassword) + "\r");
  ASSERT_TRUE(session_->WaitForExit(kTimeout));
  ASSERT_TRUE(AwaitLines(15)) << Joined();
  session_->Pump(kSettle);
  log_.Collect(lines_);

  const std::vector<std::string> expected = {
      Line(kUserInfo, first, "Menü gestartet"),
      Line(kAuthprivNotice, first, "falsches Passwort eingegeben"),
      Line(kUserInfo, first, "Befehl gestartet: ./status3"),
      Line(kUserInfo, first, "Befehl beendet mit Status 3 nach D s"),
      Line(kUserInfo, first, "Befehl gestartet: ./killed"),
      Line(kUserInfo, first, "Befehl durch Signal 9 beendet nach D s"),
      Line(kUserInfo, first, "Befehl gestartet: ./leaves"),
      Line(kUserInfo, first, "Befehl beendet mit Status 0 nach D s"),
      Line(kUserInfo, first, "Terminal nach dem Befehl neu eingerichtet, geändert vorgefunden: -echo tostop"),
      Line(kUserInfo, first, "Vom Befehl zurückgelassene Prozesse beendet: 1"),
      Line(kUserError, first, "Fehler 53 gemeldet: Datei nicht gefunden in Modul QUASTART an Adresse " + address),
      Line(kUserInfo, first, "Menü nach Fehler 53 beendet mit Status 0"),
      Line(kUserInfo, second, "Menü gestartet"),
      Line(kAuthprivNotice, second, "Menü mit dem Passwort verlassen"),
      Line(kUserInfo, second, "Menü beendet mit Status 0"),
  };
  EXPECT_EQ(Normalized(), expected);
  for (const std::string& line : lines_) {
    EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    EXPECT_EQ(line.find(kWrongPassword), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace tests
