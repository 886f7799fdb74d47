// A process held by a pidfd: a signal sent through it reaches that process or none, never one that
// took its pid over after it was reaped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

#include "console/host/host_only.h"

namespace console {

enum class SignalResult { kSent, kGone, kNotPermitted };

class ProcessHandle {
 public:
  // A handle of the process that has `pid` now; nullopt when there is none. Where no pidfd can be had
  // (a kernel before 5.3, no descriptor left) it falls back to the pid itself.
  static std::optional<ProcessHandle> Open(pid_t pid);
  ~ProcessHandle() noexcept;
  ProcessHandle(ProcessHandle&& other) noexcept;
  ProcessHandle& operator=(ProcessHandle&& other) noexcept;
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  SignalResult Signal(int sig) const;
  // Waits until the process has ended (a zombie counts) or the time is up; true if it has ended.
  bool AwaitEnd(std::chrono::steady_clock::time_point deadline) const;

  pid_t pid() const { return pid_; }

 private:
  ProcessHandle(pid_t pid, int fd) : pid_(pid), fd_(fd) {}

  pid_t pid_ = 0;
  int fd_ = -1;
};

}  // namespace console
