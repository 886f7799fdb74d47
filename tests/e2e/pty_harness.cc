// Runs a program in a pseudo-terminal and reads its screen back through libvterm.
#include "tests/e2e/pty_harness.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

#include "console/utf8.h"

extern char** environ;

namespace tests {
namespace {

// ANSI numbering has red in bit 0, the PC's has blue there.
constexpr std::array<int, 16> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

struct CubeEntry {
  int index;
  int pc;
};
// The xterm 256-colour entries nearest the PC colours, as a 256-colour renderer picks them.
constexpr std::array<CubeEntry, 16> kCubeToPc = {{
    {16, 0},
    {19, 1},
    {34, 2},
    {37, 3},
    {124, 4},
    {127, 5},
    {130, 6},
    {248, 7},
    {240, 8},
    {63, 9},
    {83, 10},
    {87, 11},
    {203, 12},
    {207, 13},
    {227, 14},
    {231, 15},
}};

// VGA DAC levels scaled to 8 bits, in PC order: also the Linux console's default palette.
constexpr std::array<uint32_t, 16> kVgaRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

constexpr int kNoPcColour = -1;
constexpr std::chrono::milliseconds kTypeTimeout{5000};
constexpr std::chrono::milliseconds kReplyTimeout{1000};
// After the child ended, output is read until the pty reports its end; a background process
// still holding the terminal would keep it open, so this much silence ends the wait too.
constexpr std::chrono::milliseconds kDrainQuiet{200};
constexpr std::chrono::milliseconds kIdleStep{5};

int PcFromIndex(int index) {
  if (index < 16) return kAnsiToPc[index];
  for (const CubeEntry& entry : kCubeToPc) {
    if (entry.index == index) return entry.pc;
  }
  return kNoPcColour;
}

int PcFromRgb(uint32_t rgb) {
  for (int pc = 0; pc < static_cast<int>(kVgaRgb.size()); ++pc) {
    if (kVgaRgb[pc] == rgb) return pc;
  }
  return kNoPcColour;
}

// xterm's 256-colour palette: a 6x6x6 cube, then 24 greys. libvterm's own cube uses other
// levels, so the values are worked out here.
uint32_t XtermRgb(int index) {
  if (index >= 232) {
    const uint32_t grey = 8 + 10 * static_cast<uint32_t>(index - 232);
    return (grey << 16) | (grey << 8) | grey;
  }
  const auto level = [](int step) { return step == 0 ? 0u : 55u + 40u * static_cast<uint32_t>(step); };
  const int cube = index - 16;
  return (level(cube / 36) << 16) | (level(cube / 6 % 6) << 8) | level(cube % 6);
}

// ANSI colours 0-15 stand for the PC colours, so they read as the VGA palette.
uint32_t RgbOf(const VTermColor& colour) {
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    const int index = colour.indexed.idx;
    return index < 16 ? kVgaRgb[kAnsiToPc[index]] : XtermRgb(index);
  }
  return (uint32_t{colour.rgb.red} << 16) | (uint32_t{colour.rgb.green} << 8) | colour.rgb.blue;
}

int PcColour(const VTermColor& colour) {
  if (VTERM_COLOR_IS_INDEXED(&colour)) return PcFromIndex(colour.indexed.idx);
  return PcFromRgb(RgbOf(colour));
}

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) close(fd_);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

struct ControlChar {
  int slot;
  cc_t value;
};
// The Linux kernel's defaults for a fresh terminal.
constexpr std::array<ControlChar, 16> kCookedControlChars = {{
    {VINTR, 3},
    {VQUIT, 28},
    {VERASE, 127},
    {VKILL, 21},
    {VEOF, 4},
    {VTIME, 0},
    {VMIN, 1},
    {VSTART, 17},
    {VSTOP, 19},
    {VSUSP, 26},
    {VEOL, 0},
    {VREPRINT, 18},
    {VDISCARD, 15},
    {VWERASE, 23},
    {VLNEXT, 22},
    {VEOL2, 0},
}};

// What a terminal emulator in a UTF-8 locale hands its shell, so before/after comparisons of a
// program's termios start from a known state.
termios CookedTermios(termios t) {
  t.c_iflag = ICRNL | IXON | IUTF8;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS8 | CREAD;
  t.c_lflag = ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
  for (const ControlChar& control : kCookedControlChars) t.c_cc[control.slot] = control.value;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  return t;
}

enum class ChildStep { kSession, kStdin, kStdout, kStderr, kDirectory, kExec };

const char* StepName(ChildStep step) {
  switch (step) {
    case ChildStep::kSession:
      return "making the pty the controlling terminal";
    case ChildStep::kStdin:
      return "setting up stdin";
    case ChildStep::kStdout:
      return "setting up stdout";
    case ChildStep::kStderr:
      return "setting up stderr";
    case ChildStep::kDirectory:
      return "changing directory";
    case ChildStep::kExec:
      return "exec";
  }
  return "?";
}

struct ChildFailure {
  ChildStep step;
  int error;
};

// Everything the child needs, prepared before fork() so that the child only makes
// async-signal-safe calls.
struct ChildPlan {
  std::vector<char*> argv;
  std::vector<char*> envp;
  const char* cwd;
  const char* stdin_file;
  const char* stdout_file;
  bool new_session;
  int slave_fd;
  int report_fd;
};

[[noreturn]] void ChildFails(const ChildPlan& plan, ChildStep step) {
  const ChildFailure failure{step, errno};
  [[maybe_unused]] ssize_t written = write(plan.report_fd, &failure, sizeof failure);
  _exit(127);
}

void ChildStream(const ChildPlan& plan, const char* file, int open_flags, int target, ChildStep step) {
  int fd = plan.slave_fd;
  if (file != nullptr) {
    fd = open(file, open_flags, 0644);
    if (fd < 0) ChildFails(plan, step);
  }
  if (dup2(fd, target) < 0) ChildFails(plan, step);
}

[[noreturn]] void RunChild(const ChildPlan& plan) {
  // Ignored and blocked signals survive exec; the runner's must not leak into the program.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &default_action, nullptr);

  if (plan.new_session) {
    if (setsid() < 0 || ioctl(plan.slave_fd, TIOCSCTTY, 0) < 0) {
      ChildFails(plan, ChildStep::kSession);
    }
  } else if (setpgid(0, 0) < 0) {
    ChildFails(plan, ChildStep::kSession);
  }
  ChildStream(plan, plan.stdin_file, O_RDONLY, STDIN_FILENO, ChildStep::kStdin);
  ChildStream(plan, plan.stdout_file, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO, ChildStep::kStdout);
  ChildStream(plan, nullptr, 0, STDERR_FILENO, ChildStep::kStderr);
  if (plan.cwd != nullptr && chdir(plan.cwd) < 0) ChildFails(plan, ChildStep::kDirectory);
  // The program starts with 0, 1 and 2 only, as from a login: whatever the runner holds open must not
  // show up as the program's own descriptors. The report pipe closes at exec as well.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  execve(plan.argv[0], plan.argv.data(), plan.envp.data());
  ChildFails(plan, ChildStep::kExec);
}

std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::string_view EnvKey(std::string_view entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

std::vector<std::string> InheritedEnvironment() {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
  return env;
}

std::vector<std::string> EnvironmentWith(std::vector<std::string> base, const std::vector<std::string>& overrides) {
  for (const std::string& entry : overrides) {
    std::erase_if(base, [&](const std::string& old) { return EnvKey(old) == EnvKey(entry); });
    if (entry.find('=') != std::string::npos) base.push_back(entry);
  }
  return base;
}

std::vector<std::string> TerminalEnvironment(std::string_view term) {
  const char* path = std::getenv("PATH");
  const char* home = std::getenv("HOME");
  std::vector<std::string> env = {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"),
                                  std::string("HOME=") + (home != nullptr ? home : "/"), "LANG=C.UTF-8",
                                  "TERM=" + std::string(term)};
  // A sanitizer build's programs need the runner's settings (e.g. beside libfaketime in LD_PRELOAD).
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  return env;
}

int PcForeground(const CellView& cell, bool bold_is_bright) {
  if (bold_is_bright && cell.bold && cell.fg >= 0 && cell.fg < 8) return cell.fg + 8;
  return cell.fg;
}

int PcBackground(const CellView& cell, bool blink_is_bright) {
  if (blink_is_bright && cell.blink && cell.bg >= 0 && cell.bg < 8) return cell.bg + 8;
  return cell.bg;
}

// ---------------------------------------------------------------------------------------------

struct VtermScreen::Callbacks {
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      static_cast<VtermScreen*>(user)->cursor_visible_ = value->boolean != 0;
    }
    return 1;
  }
  static void Output(const char* bytes, size_t length, void* user) {
    const VtermScreen& self = *static_cast<VtermScreen*>(user);
    if (self.reply_) self.reply_(std::string_view(bytes, length));
  }
  // libvterm keeps the pointer, so the table must outlive every screen.
  static constexpr VTermScreenCallbacks kScreen = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = &SetTermProp,
      .bell = nullptr,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
};

VtermScreen::VtermScreen(int rows, int cols, ReplyFunction reply)
    : reply_(std::move(reply)), vterm_(vterm_new(rows, cols)), rows_(rows), cols_(cols) {
  if (vterm_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &Callbacks::Output, this);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_set_callbacks(screen_, &Callbacks::kScreen, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vterm_); }

void VtermScreen::Feed(std::string_view bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }

void VtermScreen::Resize(int rows, int cols) {
  vterm_set_size(vterm_, rows, cols);
  rows_ = rows;
  cols_ = cols;
}

CellView VtermScreen::Cell(int row, int col) const {
  if (row < 1 || row > rows_ || col < 1 || col > cols_) {
    throw std::out_of_range("cell " + std::to_string(row) + "," + std::to_string(col) + " is off the " +
                            std::to_string(rows_) + "x" + std::to_string(cols_) + " screen");
  }
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  CellView view;
  // A cell nothing was written to holds no character; on a terminal it shows as a blank.
  view.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  view.bold = cell.attrs.bold != 0;
  view.blink = cell.attrs.blink != 0;
  view.reverse = cell.attrs.reverse != 0;
  view.fg_default = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg);
  view.bg_default = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
  view.fg = view.fg_default ? kNoPcColour : PcColour(cell.fg);
  view.bg = view.bg_default ? kNoPcColour : PcColour(cell.bg);
  view.fg_rgb = RgbOf(cell.fg);
  view.bg_rgb = RgbOf(cell.bg);
  return view;
}

std::u32string VtermScreen::RowText(int row) const {
  std::u32string text;
  for (int col = 1; col <= cols_; ++col) text += Cell(row, col).glyph;
  return text;
}

std::string VtermScreen::RowUtf8(int row) const {
  std::string text;
  for (char32_t c : RowText(row)) {
    // libvterm may hold code points that UTF-8 cannot carry.
    const bool encodable = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    text += console::EncodeUtf8(encodable ? c : U'\uFFFD');
  }
  return text;
}

CursorView VtermScreen::GetCursor() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return CursorView{pos.row + 1, pos.col + 1, cursor_visible_};
}

// ---------------------------------------------------------------------------------------------

PtySession::PtySession(PtyOptions options)
    : answers_(options.terminal.answers),
      screen_(options.rows, options.cols,
              [this](std::string_view bytes) {
                if (answers_) WriteReply(bytes);
              }),
      played_(
          options.terminal, [this](std::string_view bytes) { screen_.Feed(bytes); },
          [this](std::string_view bytes) { WriteReply(bytes); }) {
  if (options.argv.empty()) throw std::runtime_error("PtyOptions.argv is empty");

  OwnedFd master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (master.get() < 0) throw std::runtime_error(ErrnoText("posix_openpt"));
  std::array<char, 128> name{};
  if (grantpt(master.get()) != 0 || unlockpt(master.get()) != 0 ||
      ptsname_r(master.get(), name.data(), name.size()) != 0) {
    throw std::runtime_error(ErrnoText("preparing the pty"));
  }
  slave_name_ = name.data();
  // Non-blocking so that typing into a program that does not read cannot hang the test.
  if (fcntl(master.get(), F_SETFL, fcntl(master.get(), F_GETFL) | O_NONBLOCK) != 0) {
    throw std::runtime_error(ErrnoText("O_NONBLOCK on the pty master"));
  }
  // Held open until the child has exec'd: with no slave open the master reads as ended.
  OwnedFd slave(open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (slave.get() < 0) throw std::runtime_error(ErrnoText("opening " + slave_name_));
  termios settings;
  if (tcgetattr(slave.get(), &settings) != 0) throw std::runtime_error(ErrnoText("tcgetattr"));
  settings = CookedTermios(settings);
  const winsize size{static_cast<unsigned short>(options.rows), static_cast<unsigned short>(options.cols), 0, 0};
  if (tcsetattr(slave.get(), TCSANOW, &settings) != 0 || ioctl(slave.get(), TIOCSWINSZ, &size) != 0) {
    throw std::runtime_error(ErrnoText("setting up " + slave_name_));
  }

  std::array<int, 2> report{};
  if (pipe2(report.data(), O_CLOEXEC) != 0) throw std::runtime_error(ErrnoText("pipe2"));
  OwnedFd report_read(report[0]);
  OwnedFd report_write(report[1]);

  ChildPlan plan{CStrings(options.argv),
                 CStrings(options.env),
                 options.cwd.empty() ? nullptr : options.cwd.c_str(),
                 options.stdin_is_pty ? nullptr : options.stdin_file.c_str(),
                 options.stdout_is_pty ? nullptr : options.stdout_file.c_str(),
                 options.new_session,
                 slave.get(),
                 report_write.get()};
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(ErrnoText("fork"));
  if (pid_ == 0) RunChild(plan);
  close(report_write.Release());

  // The report pipe closes at exec; anything read from it is the child's failure.
  ChildFailure failure{};
  ssize_t got;
  do {
    got = read(report_read.get(), &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error(std::string("starting ") + options.argv[0] + " failed at " + StepName(failure.step) +
                             ": " + std::strerror(failure.error));
  }
  master_fd_ = master.Release();
}

PtySession::~PtySession() {
  if (!exit_status_) {
    kill(-pid_, SIGKILL);
    ReapIfEnded(true);
  }
  close(master_fd_);
}

void PtySession::ReapIfEnded(bool block) {
  if (exit_status_) return;
  int status = 0;
  pid_t result;
  do {
    result = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result != pid_) return;
  if (WIFEXITED(status)) {
    exit_status_ = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exit_status_ = 128 + WTERMSIG(status);
  }
}

bool PtySession::PumpOnce(Clock::time_point deadline) {
  ReapIfEnded(false);
  const auto remaining =
      std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()), std::chrono::milliseconds{0});
  if (output_ended_) {
    std::this_thread::sleep_for(std::min(remaining, kIdleStep));
    ReapIfEnded(false);
    return false;
  }
  pollfd readable{master_fd_, POLLIN, 0};
  if (poll(&readable, 1, static_cast<int>(remaining.count())) <= 0) return false;
  std::array<char, 4096> buffer;
  const ssize_t got = read(master_fd_, buffer.data(), buffer.size());
  if (got > 0) {
    const std::string_view bytes(buffer.data(), static_cast<size_t>(got));
    output_ += bytes;
    played_.Feed(bytes);
    return true;
  }
  // Linux reports EIO on the master once the last slave descriptor is closed.
  if (got == 0 || (errno != EINTR && errno != EAGAIN)) output_ended_ = true;
  return false;
}

void PtySession::Pump(std::chrono::milliseconds for_at_most) {
  const auto deadline = Clock::now() + for_at_most;
  while (!output_ended_ && Clock::now() < deadline) PumpOnce(deadline);
  ReapIfEnded(false);
}

bool PtySession::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    PumpOnce(deadline);
  }
}

bool PtySession::WaitForText(int row, int col, std::u32string_view text, std::chrono::milliseconds timeout) {
  return WaitFor(
      [&] {
        if (col < 1) return false;
        const std::u32string line = RowText(row);
        const auto start = static_cast<size_t>(col - 1);
        return line.size() >= start + text.size() && std::u32string_view(line).substr(start, text.size()) == text;
      },
      timeout);
}

bool PtySession::WaitForExit(std::chrono::milliseconds timeout) {
  if (!WaitFor([this] { return exit_status_.has_value(); }, timeout)) return false;
  auto quiet_until = Clock::now() + kDrainQuiet;
  while (!output_ended_ && Clock::now() < quiet_until) {
    if (PumpOnce(quiet_until)) quiet_until = Clock::now() + kDrainQuiet;
  }
  return true;
}

bool PtySession::Type(std::string_view bytes) {
  const auto deadline = Clock::now() + kTypeTimeout;
  while (!bytes.empty()) {
    const ssize_t written = write(master_fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (errno == EAGAIN && Clock::now() < deadline) {
      // The program may be blocked writing output that nobody has read yet.
      PumpOnce(Clock::now() + kIdleStep);
    } else if (errno != EINTR) {
      last_error_ = ErrnoText("typing into " + slave_name_);
      return false;
    }
  }
  return true;
}

// libvterm's answers to queries go back as keyboard input, as a real terminal's do.
void PtySession::WriteReply(std::string_view bytes) {
  const auto deadline = Clock::now() + kReplyTimeout;
  while (!bytes.empty()) {
    const ssize_t written = write(master_fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (errno == EAGAIN && Clock::now() < deadline) {
      pollfd writable{master_fd_, POLLOUT, 0};
      poll(&writable, 1, static_cast<int>(kIdleStep.count()));
    } else if (errno == EIO) {
      return;  // the program is gone; nobody is waiting for the answer
    } else if (errno != EINTR) {
      last_error_ = ErrnoText("answering a terminal query");
      return;
    }
  }
}

bool PtySession::Resize(int rows, int cols) {
  screen_.Resize(rows, cols);
  return ReportSize(rows, cols);
}

bool PtySession::ReportSize(int rows, int cols) {
  const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
  if (ioctl(master_fd_, TIOCSWINSZ, &size) == 0) return true;
  last_error_ = ErrnoText("TIOCSWINSZ");
  return false;
}

bool PtySession::Signal(int sig) {
  if (exit_status_) {
    last_error_ = "signal " + std::to_string(sig) + " sent after the program ended";
    return false;
  }
  if (kill(pid_, sig) == 0) return true;
  last_error_ = ErrnoText("kill");
  return false;
}

// On Linux the master's termios calls act on the slave, which keeps its settings while the
// master stays open.
std::string PtySession::SttyG() const {
  termios t;
  if (tcgetattr(master_fd_, &t) != 0) return "(" + ErrnoText("tcgetattr") + ")";
  // The layout GNU stty -g prints: the four flag words, then every control character, in hex.
  std::array<char, 40> field;  // four 8-digit words and their colons
  std::snprintf(field.data(), field.size(), "%lx:%lx:%lx:%lx", static_cast<unsigned long>(t.c_iflag),
                static_cast<unsigned long>(t.c_oflag), static_cast<unsigned long>(t.c_cflag),
                static_cast<unsigned long>(t.c_lflag));
  std::string text = field.data();
  for (cc_t c : t.c_cc) {
    std::snprintf(field.data(), field.size(), ":%x", static_cast<unsigned>(c));
    text += field.data();
  }
  return text;
}

}  // namespace tests
