// The child runs in its own foreground process group with default signals; the menu waits, continues
// whatever of it stops, and afterwards ends every process it left.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/host/command_host.h"
#include "console/host/posix/leftovers.h"
#include "console/host/posix/process_tree.h"
#include "console/host/posix/signal_bridge.h"
#include "console/run_error.h"

extern char** environ;

namespace console {

namespace {

constexpr std::string_view kInterpreterEntry = "COMSPEC=";
constexpr const char* kDefaultInterpreter = "/bin/sh";
constexpr int kExecPatienceMs = 50;  // between looks whether the child stopped before its exec
// Between looks whether a process of the command stopped: nothing tells us when a grandchild does.
constexpr std::chrono::milliseconds kStopCheck{200};
// A bound on ending what a command left that no chain or fork bomb reaches, even on a loaded
// machine; past it the menu goes on.
constexpr std::chrono::milliseconds kLeftoverBound{10000};

std::string Interpreter() {
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    if (text.substr(0, kInterpreterEntry.size()) == kInterpreterEntry)
      return std::string(text.substr(kInterpreterEntry.size()));
  }
  return kDefaultInterpreter;
}

struct Started {
  pid_t child = -1;
  int failure = 0;  // errno of the fork or of the exec
};

// In the forked child: its own foreground group if job control is ours, every signal at its default and
// none blocked, then the interpreter; a failed exec writes its errno to `report`.
[[noreturn]] void ExecInChild(const char* interpreter, char* const* arguments, bool own_group, int report) {
  if (own_group) {
    // Its own foreground group: Ctrl+Z and Ctrl+C reach the command, never the menu.
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
  }
  // Every signal at its default and none blocked, so that Ctrl+C can stop the game.
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &default_action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(interpreter, arguments, environ);
  const int error = errno;
  [[maybe_unused]] const ssize_t written = write(report, &error, sizeof error);
  _exit(127);
}

// Until the child's exec: the pipe closes at the exec, and anything read from it is the reason the
// exec failed (0: it did not).
int AwaitExec(pid_t child, int report) {
  int error = 0;
  for (;;) {
    // A Ctrl+Z typed as the child unblocks its signals stops it before the exec, and the pipe would
    // never close: it is continued, as a stopped command is.
    pollfd report_ready = {report, POLLIN, 0};
    const int ready = poll(&report_ready, 1, kExecPatienceMs);
    if (ready == 0) {
      kill(child, SIGCONT);
      continue;
    }
    if (ready < 0 && errno == EINTR) continue;
    const ssize_t got = read(report, &error, sizeof error);
    if (got < 0 && errno == EINTR) continue;
    return got == static_cast<ssize_t>(sizeof error) ? error : 0;
  }
}

// fork and exec rather than posix_spawn: glibc's posix_spawn leaves its two internal signals
// ignored in the child, and an ignored signal stays ignored across exec.
Started StartCommand(const char* interpreter, char* const* arguments, bool own_group) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return {-1, errno};
  // Blocked until the exec: none of our handlers may run in the child, and its tcsetpgrp from a
  // background group must not stop it with SIGTTOU.
  sigset_t all;
  sigfillset(&all);
  sigset_t old;
  sigprocmask(SIG_SETMASK, &all, &old);
  const pid_t child = fork();
  // Before signals are unblocked, so that its end is never reaped by the handler.
  if (child > 0) signal_bridge::SetWatchedChild(child);
  if (child == 0) ExecInChild(interpreter, arguments, own_group, report[1]);
  Started started{child, child < 0 ? errno : 0};
  sigprocmask(SIG_SETMASK, &old, nullptr);
  close(report[1]);
  if (child > 0) {
    if (const int error = AwaitExec(child, report[0]); error != 0) {
      while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
      started = {-1, error};
    }
  }
  close(report[0]);
  return started;
}

// Continues every process of ours that a signal stopped: the command, its group, and what moved away
// from it. The kiosk's user has no job control, so nothing else ever would.
void ContinueStopped(pid_t group) {
  bool any = false;
  for (const ProcessState& process : DescendantsOf(getpid())) {
    if (process.state != 'T') continue;
    any = true;
    if (process.group != group) kill(process.pid, SIGCONT);
  }
  if (any && group > 0) kill(-group, SIGCONT);
}

// Waits for the command; whatever of it stops is continued, so the kiosk never freezes. Its wait
// status, unless the menu is to end first.
std::optional<int> WaitFor(pid_t child, bool own_group) {
  const pid_t group = own_group ? child : 0;
  std::optional<int> ended;
  // A signal that ends the menu ends the wait: what runs is ended before the menu goes.
  while (!signal_bridge::EndPending()) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WUNTRACED | WNOHANG);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) break;
    if (done == child && !WIFSTOPPED(status)) {
      ended = status;
      break;
    }
    if (done == child) kill(own_group ? -child : child, SIGCONT);
    ContinueStopped(group);
    signal_bridge::Await({}, kStopCheck, true);  // until a child changes state, or the next look
  }
  signal_bridge::SetWatchedChild(0);
  // Its own children may still be stopped with it.
  if (own_group) kill(-child, SIGCONT);
  return ended;
}

CommandEnd EndOf(int status, std::chrono::steady_clock::duration took) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took);
  if (WIFSIGNALED(status)) return {CommandEnd::How::kKilled, WTERMSIG(status), ms};
  return {CommandEnd::How::kExited, WEXITSTATUS(status), ms};
}

// While the command runs the menu is in the background; SIGTTOU blocked lets it take the terminal back.
void TakeForeground(int tty_fd) {
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigset_t old;
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(tty_fd, getpgrp());
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

void SetInterruptsIgnored(bool ignored) { signal_bridge::SetInterruptsIgnored(ignored); }

CommandRun RunHandedOver(Console& console, const Text& command_line) {
  const std::string interpreter = Interpreter();
  // The interpreter reads UTF-8; control bytes such as a tab stay what they are in a command.
  const std::string line = Utf8Of(command_line);
  std::vector<char*> arguments = {const_cast<char*>(interpreter.c_str())};
  if (!command_line.empty()) {
    arguments.push_back(const_cast<char*>("-c"));
    arguments.push_back(const_cast<char*>(line.c_str()));
  }
  arguments.push_back(nullptr);

  const int tty_fd = console.input_is_console() ? STDIN_FILENO : -1;
  // What the command leaves behind comes to us, whatever session it moves to.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  // Job control only where we own the terminal's foreground.
  const bool own_group = tty_fd >= 0 && tcgetpgrp(tty_fd) == getpgrp();
  signal_bridge::SetEndDeferred(true);
  const auto start = std::chrono::steady_clock::now();
  const Started started = StartCommand(interpreter.c_str(), arguments.data(), own_group);
  CommandRun run;
  if (started.failure == 0) {
    if (const std::optional<int> status = WaitFor(started.child, own_group)) {
      run.record.end = EndOf(*status, std::chrono::steady_clock::now() - start);
    }
  }
  signal_bridge::SetWatchedChild(0);
  const int failure = started.failure;
  // Nothing the command started outlives it: a process that let go of the terminal could open it
  // again by its name and read the keys typed at the menu, the password among them.
  run.record.leftovers_ended = static_cast<int>(EndLeftovers(kLeftoverBound));
  signal_bridge::SetEndDeferred(false);
  if (own_group) TakeForeground(tty_fd);
  if (failure == ENOMEM || failure == EAGAIN) {
    run.outcome = CommandOutcome::kOutOfMemory;
  } else if (failure != 0) {
    run.outcome = CommandOutcome::kNotStarted;
  }
  return run;
}

}  // namespace console
