// Signal handlers that only do async-signal-safe things: restore the terminal, then end or re-raise.
#include "console/host/posix/signal_bridge.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

namespace console::signal_bridge {

namespace {

constexpr std::size_t kMaxReset = 512;
constexpr std::size_t kMaxReport = 256;

struct Bridge {
  int tty_fd = -1;
  int screen_fd = -1;
  termios settings{};
  std::atomic<bool> has_settings{false};
  std::array<char, kMaxReset> reset{};
  std::atomic<std::size_t> reset_size{0};
  int report_fd = -1;
  std::array<char, kMaxReport> report{};
  std::size_t report_size = 0;
  std::atomic<bool> interrupts_ignored{false};
  std::atomic<pid_t> watched_child{0};
  std::atomic<bool> resized{false};
  std::atomic<bool> continued{false};
  std::atomic<bool> end_deferred{false};
  std::atomic<int> deferred_signal{0};
  std::atomic<bool> deferred_by_default{false};  // ends by the signal's default action, not by _exit
  int wake_read = -1;
  int wake_write = -1;
  uintptr_t stack_top = 0;
  uintptr_t stack_limit = 0;
};

Bridge bridge;

// Stopped by tcflow or by a received Ctrl+S: TCOON, and IXON switched on and off again (raw mode has it
// off), as the console does; all of it safe in a handler.
void RestartOutput(int fd) {
  tcflow(fd, TCOON);
  termios now{};
  if (tcgetattr(fd, &now) != 0 || (now.c_iflag & IXON) != 0) return;
  termios flowing = now;
  flowing.c_iflag |= IXON;
  tcsetattr(fd, TCSANOW, &flowing);
  tcsetattr(fd, TCSANOW, &now);
}

void WriteAll(int fd, const char* bytes, std::size_t size) {
  constexpr int kPatienceMs = 100;  // the screen's descriptor does not block; a stopped one gets this
  int stalls = 0;
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EAGAIN && stalls++ < 10) {
      RestartOutput(fd);
      pollfd writable{fd, POLLOUT, 0};
      poll(&writable, 1, kPatienceMs);
      continue;
    }
    if (n <= 0) return;  // nothing more can be done from a handler
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

void WriteReset() {
  if (bridge.screen_fd >= 0) WriteAll(bridge.screen_fd, bridge.reset.data(), bridge.reset_size.load());
}

void RestoreSettings() {
  if (bridge.tty_fd >= 0 && bridge.has_settings.load()) tcsetattr(bridge.tty_fd, TCSANOW, &bridge.settings);
}

void RestoreTerminal() {
  WriteReset();
  RestoreSettings();
}

void Wake() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(bridge.wake_write, &byte, 1);
}

// The end by a signal: the terminal given back, then the status 128 + sig, or the signal's own default
// action (with a core dump where it has one).
[[noreturn]] void EndBy(int sig, bool by_default) {
  RestoreTerminal();
  // Its handler was installed with SA_RESETHAND: the default action is back already.
  if (by_default) raise(sig);
  _exit(128 + sig);
}

// True when the end waits for the command's processes to be ended.
bool Deferred(int sig, bool by_default) {
  if (!bridge.end_deferred.load()) return false;
  bridge.deferred_by_default.store(by_default);
  bridge.deferred_signal.store(sig);
  Wake();
  return true;
}

void OnTermination(int sig) {
  if ((sig == SIGINT || sig == SIGQUIT) && bridge.interrupts_ignored.load()) return;
  if (!Deferred(sig, false)) EndBy(sig, false);
}

bool IsStackOverflow(const siginfo_t* info) {
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  // A fault just below the lowest address the stack may grow to, or in the guard area near it.
  constexpr uintptr_t kGuard = 1 << 20;
  return bridge.stack_limit != 0 && address < bridge.stack_top && address + kGuard >= bridge.stack_limit;
}

// Ends the process by the signal itself, with its default action (and core dump where it has one),
// once the terminal is given back.
void OnFatal(int sig) {
  if (!Deferred(sig, true)) EndBy(sig, true);
}

void OnCrash(int sig, siginfo_t* info, void*) {
  // Sent from outside (kill, sigqueue) rather than a fault of ours: while a command runs, it waits for
  // the command's processes to be ended like any other end by a signal.
  if (info->si_code <= 0 && Deferred(sig, true)) return;
  if (sig == SIGSEGV && IsStackOverflow(info) && bridge.report_fd >= 0) {
    WriteReset();
    // Still in raw mode, so that the report's CR LF is written as it stands.
    WriteAll(bridge.report_fd, bridge.report.data(), bridge.report_size);
    RestoreSettings();
    _exit(255);
  }
  RestoreTerminal();
  // SA_RESETHAND put the default action back when this handler was entered.
  raise(sig);
}

void OnResize(int) {
  bridge.resized.store(true);
  Wake();
}

void OnChild(int) {
  const int saved_errno = errno;
  for (;;) {
    siginfo_t info{};
    if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) break;
    // The waiter reaps its command, and the others after it.
    if (info.si_pid == bridge.watched_child.load()) break;
    waitpid(info.si_pid, nullptr, WNOHANG);
  }
  Wake();
  errno = saved_errno;
}

void OnContinue(int) {
  bridge.continued.store(true);
  Wake();
}

// Caught and ignored: the menu must never stop (a stopped menu would leave the user at the shell
// that started it), and a vanished terminal shows as a failed write. A handler, not SIG_IGN, so
// that the commands the menu starts get the default action.
void OnIgnored(int) {}

void Handle(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

// For a handler that ends the process: the default action is back before it runs again.
void HandleOnce(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  sigaction(sig, &action, nullptr);
}

void SetUpAlternateStack() {
  static std::array<char, std::size_t{64} * 1024> stack;
  stack_t alternate{};
  alternate.ss_sp = stack.data();
  alternate.ss_size = stack.size();
  sigaltstack(&alternate, nullptr);
}

void RememberStackBounds() {
  rlimit limit{};
  // Only the number is kept, to compare fault addresses with; nothing is ever read through it.
  bridge.stack_top = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < bridge.stack_top) {
    bridge.stack_limit = bridge.stack_top - limit.rlim_cur;
  }
}

}  // namespace

void Install(int tty_fd, int screen_fd) {
  bridge.tty_fd = tty_fd;
  bridge.screen_fd = screen_fd;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    bridge.wake_read = fds[0];
    bridge.wake_write = fds[1];
  }
  RememberStackBounds();
  SetUpAlternateStack();
  for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) Handle(sig, OnTermination);
  // Every other signal whose default action ends the process: a CPU or file-size limit, a timer or a
  // user signal sent from outside, a real-time signal.
  for (const int sig :
       {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSYS, SIGTRAP, SIGSTKFLT}) {
    HandleOnce(sig, OnFatal);
  }
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) HandleOnce(sig, OnFatal);
  for (const int sig : {SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) Handle(sig, OnIgnored);
  Handle(SIGWINCH, OnResize);
  Handle(SIGCONT, OnContinue);
  Handle(SIGCHLD, OnChild);
  for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    struct sigaction action {};
    action.sa_sigaction = OnCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigaction(sig, &action, nullptr);
  }
}

void SetRestoreSettings(const termios& settings) {
  bridge.has_settings.store(false);
  bridge.settings = settings;
  bridge.has_settings.store(true);
}

void SetResetBytes(std::string_view reset_bytes) {
  const std::size_t size = std::min(reset_bytes.size(), kMaxReset);
  bridge.reset_size.store(0);
  std::memcpy(bridge.reset.data(), reset_bytes.data(), size);
  bridge.reset_size.store(size);
}

void Forget() {
  bridge.has_settings.store(false);
  bridge.reset_size.store(0);
}

void SetStackReport(int fd, std::string_view bytes) {
  bridge.report_size = std::min(bytes.size(), kMaxReport);
  std::memcpy(bridge.report.data(), bytes.data(), bridge.report_size);
  bridge.report_fd = fd;
}

void SetInterruptsIgnored(bool ignored) { bridge.interrupts_ignored.store(ignored); }

void SetWatchedChild(pid_t child) { bridge.watched_child.store(child); }

void SetEndDeferred(bool deferred) {
  bridge.end_deferred.store(deferred);
  if (deferred) return;
  // A signal that came meanwhile ends the menu now.
  if (const int sig = bridge.deferred_signal.exchange(0); sig != 0) EndBy(sig, bridge.deferred_by_default.load());
}

bool EndPending() { return bridge.deferred_signal.load() != 0; }

PendingSignals TakePending() {
  PendingSignals pending;
  pending.resized = bridge.resized.exchange(false);
  pending.continued = bridge.continued.exchange(false);
  return pending;
}

bool AnyPending() {
  return bridge.resized.load(std::memory_order_relaxed) || bridge.continued.load(std::memory_order_relaxed);
}

void Await(std::span<pollfd> fds, std::optional<std::chrono::milliseconds> timeout, bool signals) {
  // The wake pipe in the first entry, left out (a negative descriptor, which poll skips) when unwanted.
  std::array<pollfd, 3> watched{};
  const bool wake = signals && bridge.wake_read >= 0;
  watched[0] = {wake ? bridge.wake_read : -1, POLLIN, 0};
  const std::size_t others = std::min(fds.size(), watched.size() - 1);
  std::copy_n(fds.begin(), others, watched.begin() + 1);
  poll(watched.data(), others + 1, timeout ? static_cast<int>(timeout->count()) : -1);
  if (!wake || (watched[0].revents & POLLIN) == 0) return;
  char buffer[64];
  while (read(bridge.wake_read, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace console::signal_bridge
