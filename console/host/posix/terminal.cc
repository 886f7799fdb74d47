// Terminal I/O with termios and poll(2); never O_NONBLOCK, which a child would inherit.
#include "console/host/posix/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "console/host/posix/settings_changes.h"
#include "console/host/posix/signal_bridge.h"

namespace console {

namespace {

// A background process changing the settings would get SIGTTOU; blocked, the change goes through.
class TtouBlocked {
 public:
  TtouBlocked() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTTOU);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~TtouBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  TtouBlocked(const TtouBlocked&) = delete;
  TtouBlocked& operator=(const TtouBlocked&) = delete;
  TtouBlocked(TtouBlocked&&) = delete;
  TtouBlocked& operator=(TtouBlocked&&) = delete;

 private:
  sigset_t old_;
};

bool Gone(int err) { return err == EIO || err == EPIPE || err == ENXIO || err == EBADF; }

// What is typed while output waits is kept up to this much; beyond it the terminal's own queue holds it.
constexpr std::size_t kMostTyped = 65536;

// The terminal opened anew: a description of our own, non-blocking without touching the one that
// commands share, so that no write of ours can hang in the kernel.
int OpenScreen(const char* path) { return open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK); }

}  // namespace

void OpenClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is fd itself, since those below it are open by now.
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) close(opened);
  }
}

Terminal::Terminal() {
  input_is_terminal_ = isatty(STDIN_FILENO) == 1;
  output_is_terminal_ = isatty(STDOUT_FILENO) == 1;
  // The screen is the console even when standard output goes to a file, as the report does.
  screen_fd_ = OpenScreen(output_is_terminal_ ? "/proc/self/fd/1" : "/dev/tty");
  own_screen_fd_ = screen_fd_ >= 0;
  if (!own_screen_fd_ && output_is_terminal_) screen_fd_ = STDOUT_FILENO;
  tty_fd_ = input_is_terminal_ ? STDIN_FILENO : screen_fd_;
}

Terminal::~Terminal() {
  if (own_screen_fd_) close(screen_fd_);
}

void Terminal::Remember() {
  if (tty_fd_ < 0) return;
  termios now{};
  if (tcgetattr(tty_fd_, &now) != 0) return;
  remembered_ = now;
  // From now on a signal handler can put these settings back, whatever else is done.
  signal_bridge::SetRestoreSettings(now);
}

std::vector<std::string_view> Terminal::ChangedSinceRemembered() const {
  termios now{};
  if (!remembered_ || tcgetattr(tty_fd_, &now) != 0) return {};
  return SettingsChanged(*remembered_, now);
}

void Terminal::EnterRaw() {
  if (!remembered_) return;
  termios raw = *remembered_;
  // Break keys, flow control and line editing all arrive as plain bytes; a line BREAK does nothing.
  raw.c_lflag &= ~(ISIG | ICANON | IEXTEN | ECHO | ECHONL);
  raw.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK | INPCK);
  raw.c_iflag |= IGNBRK;
  raw.c_cflag = (raw.c_cflag & ~CSIZE) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (SetAttributes(raw)) raw_ = raw;
  // A Ctrl+S typed while the user's settings were in force may have stopped the output; what it held
  // back (the echoes of keys typed meanwhile) comes out now, before anything of ours is drawn.
  RestartOutput();
}

void Terminal::Restore() {
  raw_.reset();
  if (remembered_) SetAttributes(*remembered_);
}

// Linux lets go of output stopped by tcflow only on TCOON, and of output stopped by a received Ctrl+S
// only on a Ctrl+Q under IXON or when IXON goes from on to off: in raw mode, where IXON is off already,
// it is switched on and off again.
void Terminal::RestartOutput() {
  if (tty_fd_ < 0) return;
  TtouBlocked blocked;
  tcflow(tty_fd_, TCOON);
  if (!raw_) return;
  termios flowing = *raw_;
  flowing.c_iflag |= IXON;
  SetAttributes(flowing);
  SetAttributes(*raw_);
}

// At once, never after the output drained: stopped output would never drain.
bool Terminal::SetAttributes(const termios& settings) {
  TtouBlocked blocked;
  while (tcsetattr(tty_fd_, TCSANOW, &settings) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

TerminalLink::Written Terminal::Write(std::string_view bytes) {
  if (screen_fd_ < 0) return {bytes.size(), false};
  const std::size_t size = bytes.size();
  auto last_progress = std::chrono::steady_clock::now();
  while (!bytes.empty()) {
    const ssize_t n = write(screen_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      last_progress = std::chrono::steady_clock::now();
      stalled_ = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      if (Gone(errno)) throw TerminalGone();
      return {size - bytes.size(), false};
    }
    if (std::chrono::steady_clock::now() - last_progress >= kPatience) {
      stalled_ = true;
      return {size - bytes.size(), true};
    }
    pollfd fds[2] = {{screen_fd_, POLLOUT, 0}, {STDIN_FILENO, POLLIN, 0}};
    const bool read_typed = input_is_terminal_ && typed_.size() < kMostTyped;
    if (poll(fds, read_typed ? 2 : 1, static_cast<int>(kRestartEvery.count())) < 0) continue;
    if (read_typed && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) TakeTyped();
    if ((fds[0].revents & (POLLOUT | POLLHUP | POLLERR)) == 0) RestartOutput();
  }
  return {size, false};
}

bool Terminal::TakesOutput() {
  if (screen_fd_ < 0) return true;
  RestartOutput();
  pollfd writable{screen_fd_, POLLOUT, 0};
  if (poll(&writable, 1, 0) <= 0) return false;
  stalled_ = false;
  return true;
}

void Terminal::TakeTyped() {
  char buffer[512];
  const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n > 0) {
    typed_.append(buffer, static_cast<std::size_t>(n));
    return;
  }
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) throw TerminalGone();
}

std::size_t Terminal::ReadAvailable(char* buffer, std::size_t size, bool& end_of_input) {
  end_of_input = false;
  if (typed_taken_ < typed_.size()) {
    const std::size_t n = typed_.copy(buffer, size, typed_taken_);
    typed_taken_ += n;
    if (typed_taken_ == typed_.size()) {
      typed_.clear();
      typed_taken_ = 0;
    }
    return n;
  }
  pollfd readable{STDIN_FILENO, POLLIN, 0};
  if (poll(&readable, 1, 0) <= 0) return 0;
  if ((readable.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return 0;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, size);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return 0;
    if (input_is_terminal_) throw TerminalGone();  // a terminal gives EOF or EIO only after a hang-up
    end_of_input = true;
    return 0;
  }
}

void Terminal::Wait(std::optional<std::chrono::milliseconds> timeout, Wake wake) {
  const bool signals = wake != Wake::kInputOnly;
  if (signals && signal_bridge::AnyPending()) return;
  const bool input = wake != Wake::kSignalOnly;
  if (input && typed_taken_ < typed_.size()) return;
  std::array<pollfd, 2> fds{};
  std::size_t count = 0;
  if (input) fds[count++] = {STDIN_FILENO, POLLIN, 0};
  if (stalled_) {
    fds[count++] = {screen_fd_, POLLOUT, 0};
    if (!timeout || *timeout > kRestartEvery) timeout = kRestartEvery;
  }
  signal_bridge::Await(std::span(fds.data(), count), timeout, signals);
}

void Terminal::DiscardInput() {
  typed_.clear();
  typed_taken_ = 0;
  if (input_is_terminal_) tcflush(STDIN_FILENO, TCIFLUSH);
}

std::pair<int, int> Terminal::Size() const {
  winsize size{};
  if (tty_fd_ >= 0 && ioctl(tty_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    return {size.ws_row, size.ws_col};
  }
  return {25, 80};
}

}  // namespace console
