// The menu when the terminal stops taking its output: stopped by flow control in either mode, or not
// read for seconds; it keeps reading keys and brings the screen up to date once the terminal reads again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "tests/e2e/menu_session.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/temp_dir.h"

namespace tests {
namespace {

using namespace menu_session;  // NOLINT: the shared driver, fixture and checks
using Clock = std::chrono::steady_clock;

constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kCtrlSKey = "\x13";
constexpr std::string_view kSetUpStart = "\x1b[?1049l";

// The terminal as the program's side sees it, opened anew: what waits to be read, whether output
// can be written, and the flow control a command could apply.
class ProgramSide {
 public:
  explicit ProgramSide(const std::string& slave_name) : fd_(open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("cannot open " + slave_name);
  }
  ~ProgramSide() { close(fd_); }
  ProgramSide(const ProgramSide&) = delete;
  ProgramSide& operator=(const ProgramSide&) = delete;

  int Waiting() const {
    int count = 0;
    return ioctl(fd_, FIONREAD, &count) == 0 ? count : -1;
  }
  bool Writable() const {
    pollfd out{fd_, POLLOUT, 0};
    return poll(&out, 1, 0) == 1 && (out.revents & POLLOUT) != 0;
  }
  void StopOutputByTcflow() const { ASSERT_EQ(tcflow(fd_, TCOOFF), 0); }
  // IXON switched on behind the program's back, so that a Ctrl+S typed now stops the output.
  void AllowFlowControl() const {
    termios settings{};
    ASSERT_EQ(tcgetattr(fd_, &settings), 0);
    settings.c_iflag |= IXON;
    ASSERT_EQ(tcsetattr(fd_, TCSANOW, &settings), 0);
  }

 private:
  int fd_;
};

// Polls a condition that shows on the program's side or in its files; no output is read meanwhile.
bool AwaitWithoutReading(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kTimeout) {
  const auto deadline = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The terminal has no room for output and gets none for longer than the program waits on a write.
bool FullForGood(const ProgramSide& side) {
  return !AwaitWithoutReading([&] { return side.Writable(); }, std::chrono::seconds(2));
}

// Typed into the terminal without reading what the program writes, as a terminal that is stuck
// still passes on keys.
bool TypeWithoutReading(const PtySession& session, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(session.master_fd(), bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (errno != EINTR && errno != EAGAIN) {
      return false;
    }
  }
  return true;
}

class StalledOutput : public testing::Test {
 protected:
  void SetUp() override {
    // A game that runs until the test lets it end.
    dir_.Write("game", "#!/bin/sh\n: > started\nuntil [ -e go ]; do sleep 0.02; done\nrm -f go started\n");
    std::filesystem::permissions(dir_ / "game", std::filesystem::perms::owner_all);
    dir_.Write("quamenu.dat", "./game\r\ngeheim\r\ntrue\r\n");
    session_.emplace(MenuOptions(dir_));
    ASSERT_TRUE(AwaitMenu(*session_));
    side_.emplace(session_->slave_name());
  }

  void LeaveWithPassword() {
    // The terminal ends for the harness only once no one holds it open any more.
    side_.reset();
    ASSERT_TRUE(OpenPasswordPrompt(*session_));
    session_->Type("geheim\r");
    ASSERT_TRUE(session_->WaitForExit(kTimeout));
    EXPECT_EQ(session_->ExitStatus(), 0);
  }

  TempDir dir_{"qua_stalled"};
  std::optional<PtySession> session_;
  std::optional<ProgramSide> side_;
};

enum class Stop { kTcflow, kCtrlS };
struct StopCase {
  const char* name;
  Stop stop;
};

class StoppedInRawMode : public StalledOutput, public testing::WithParamInterface<StopCase> {};

// The menu's own writes find the output stopped: it lets it go again, whatever stopped it.
TEST_P(StoppedInRawMode, OutputIsRestartedAndTheKeyAnswered) {
  if (GetParam().stop == Stop::kTcflow) {
    ASSERT_NO_FATAL_FAILURE(side_->StopOutputByTcflow());
  } else {
    ASSERT_NO_FATAL_FAILURE(side_->AllowFlowControl());
    session_->Type(kCtrlSKey);
  }
  ASSERT_TRUE(AwaitWithoutReading([&] { return !side_->Writable(); })) << "the output was not stopped";
  session_->Type(kDown);
  EXPECT_TRUE(AwaitMenu(*session_, 2)) << MenuDifferences(*session_, 2);
  session_->Type("\x1b[A");
  EXPECT_TRUE(AwaitMenu(*session_, 1)) << MenuDifferences(*session_, 1);
  LeaveWithPassword();
}

INSTANTIATE_TEST_SUITE_P(Both, StoppedInRawMode,
                         testing::Values(StopCase{"by_tcflow", Stop::kTcflow}, StopCase{"by_ctrl_s", Stop::kCtrlS}),
                         CaseName<StopCase>);

// A Ctrl+S typed while the game has the user's settings stops the output; what is typed after it is
// echoed into the stopped output. The take-back lets both go before the menu draws, so the echoes
// stand under the repaint, never between its cells.
TEST_F(StalledOutput, CtrlSTypedDuringTheGameIsUndoneBeforeTheRepaint) {
  session_->Type("\r");
  ASSERT_TRUE(AwaitWithoutReading([&] { return std::filesystem::exists(dir_ / "started"); }));
  session_->Type(kCtrlSKey);
  ASSERT_TRUE(AwaitWithoutReading([&] { return !side_->Writable(); })) << "the output was not stopped";
  session_->Type("echoed \xc3\xa4 \xe2\x94");
  dir_.Write("go", "");
  // The repaint goes out with the set-up, which begins by leaving the alternate screen; the old menu
  // stays on the screen until the repaint blanks it.
  ASSERT_TRUE(session_->WaitFor([&] { return Occurrences(session_->Output(), kSetUpStart) == 2; }, kTimeout));
  EXPECT_TRUE(AwaitMenu(*session_)) << MenuDifferences(*session_, 1);
  session_->Type(kDown);
  EXPECT_TRUE(AwaitMenu(*session_, 2)) << MenuDifferences(*session_, 2);
  session_->Type("\x1b[A");
  ASSERT_TRUE(AwaitMenu(*session_, 1));
  LeaveWithPassword();
}

// The terminal reads nothing for ten seconds, from the middle of a paint on; keys typed meanwhile
// still move the bar, and once it reads again the whole menu is brought up to date with no key typed.
TEST_F(StalledOutput, TerminalThatStopsReadingGetsTheWholeMenuWhenItReadsAgain) {
  constexpr auto kNotRead = std::chrono::seconds(10);
  const auto stopped_reading = Clock::now();
  int downs = 0;
  // Each Down is read before the next is typed; its paint fills the terminal a little more, until
  // a paint no longer fits.
  while (side_->Writable() || !FullForGood(*side_)) {
    ASSERT_LT(downs, 100000) << "the terminal never filled up";
    ASSERT_TRUE(TypeWithoutReading(*session_, kDown));
    ++downs;
    ASSERT_TRUE(AwaitWithoutReading([&] { return side_->Waiting() == 0; })) << "Down " << downs << " was not read";
  }
  // Typed during the stall: read all the same.
  for (int i = 0; i < 4; ++i, ++downs) {
    ASSERT_TRUE(TypeWithoutReading(*session_, kDown));
    ASSERT_TRUE(AwaitWithoutReading([&] { return side_->Waiting() == 0; })) << "Down " << downs << " was not read";
  }
  std::this_thread::sleep_until(stopped_reading + kNotRead);

  const int selection = downs % 3 + 1;
  const auto reading = Clock::now();
  EXPECT_TRUE(AwaitMenu(*session_, selection)) << MenuDifferences(*session_, selection);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - reading);
  std::cout << "[ stall    ] " << downs << " Downs; the whole menu on the screen " << took.count()
            << " ms after reading again" << std::endl;
  RecordProperty("whole_menu_after_ms", std::to_string(took.count()));

  session_->Type(kDown);
  EXPECT_TRUE(AwaitMenu(*session_, selection % 3 + 1));
}

}  // namespace
}  // namespace tests
