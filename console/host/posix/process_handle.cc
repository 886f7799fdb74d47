// pidfd_open and pidfd_send_signal through syscall(2), which every glibc has, whatever its wrappers.
#include "console/host/posix/process_handle.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "console/host/posix/process_tree.h"

namespace console {

namespace {

// Signals a process and waits for its end through one handle, whose fd_ decides the route for
// both. With a descriptor, signals go through the pidfd and the wait is a poll on it. With -1,
// signals go through kill and the wait reads the process state every millisecond.
int OpenPidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0U)); }

int SendThroughPidfd(int fd, int sig) { return static_cast<int>(syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0U)); }

bool Ended(pid_t pid) {
  const std::optional<ProcessState> process = ReadProcessState(pid);
  return !process || process->state == 'Z' || process->state == 'X';
}

}  // namespace

std::optional<ProcessHandle> ProcessHandle::Open(pid_t pid) {
  const int fd = OpenPidfd(pid);
  if (fd >= 0) return ProcessHandle(pid, fd);
  // Only ESRCH means there is no such process; any other failure still yields a handle, with -1 as
  // its descriptor.
  if (errno == ESRCH) return std::nullopt;
  return ProcessHandle(pid, -1);
}

ProcessHandle::~ProcessHandle() noexcept {
  if (fd_ >= 0) close(fd_);
}

// The source is left with -1, so its destructor does not close the descriptor now owned here.
ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept : pid_(other.pid_), fd_(std::exchange(other.fd_, -1)) {}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    pid_ = other.pid_;
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

SignalResult ProcessHandle::Signal(int sig) const {
  const int sent = fd_ >= 0 ? SendThroughPidfd(fd_, sig) : kill(pid_, sig);
  if (sent == 0) return SignalResult::kSent;
  // Every error but EPERM is reported as kGone.
  return errno == EPERM ? SignalResult::kNotPermitted : SignalResult::kGone;
}

bool ProcessHandle::AwaitEnd(std::chrono::steady_clock::time_point deadline) const {
  using std::chrono::steady_clock;
  if (fd_ < 0) {
    constexpr std::chrono::milliseconds kLook{1};
    // Looked at before the clock, so a process already ended gives true even past the deadline.
    while (!Ended(pid_)) {
      if (steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(kLook);
    }
    return true;
  }
  // A pidfd is readable once its process has ended.
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    pollfd ended = {fd_, POLLIN, 0};
    // A negative timeout would make poll wait without limit, so a deadline 5 ms past gives 0: one
    // look, no wait.
    const int ready = poll(&ended, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
    if (ready > 0) return true;
    if (ready == 0) return false;
    // After EINTR the loop works out the time left anew, so interruptions do not lengthen the
    // wait.
    if (errno != EINTR) return Ended(pid_);
  }
}

}  // namespace console
