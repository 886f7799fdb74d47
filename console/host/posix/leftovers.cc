// Freeze, then end: a process that is stopped cannot fork, so once every descendant is stopped the
// kill reaches each of them, however fast a chain changes its pid or a bomb refills its slots.
#include "console/host/posix/leftovers.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "console/host/posix/process_handle.h"
#include "console/host/posix/process_tree.h"

namespace console {

namespace {

using Clock = std::chrono::steady_clock;

// Between rounds that found nothing new but some processes not yet stopped: the time a SIGSTOP
// needs to be taken, not so long that a chain gets far.
constexpr std::chrono::microseconds kStopLanding{200};

// One pidfd a process: raised to the hard limit while the clean-up runs, given back afterwards, so
// that the commands get the limit they always had.
class DescriptorRoom {
 public:
  DescriptorRoom() {
    if (getrlimit(RLIMIT_NOFILE, &saved_) != 0) return;
    rlimit raised = saved_;
    raised.rlim_cur = raised.rlim_max;
    raised_ = setrlimit(RLIMIT_NOFILE, &raised) == 0;
  }
  ~DescriptorRoom() noexcept {
    if (raised_) setrlimit(RLIMIT_NOFILE, &saved_);
  }
  DescriptorRoom(const DescriptorRoom&) = delete;
  DescriptorRoom& operator=(const DescriptorRoom&) = delete;
  DescriptorRoom(DescriptorRoom&&) = delete;
  DescriptorRoom& operator=(DescriptorRoom&&) = delete;

 private:
  rlimit saved_{};
  bool raised_ = false;
};

// SIGCHLD held back while the clean-up runs: its handler would look through every child for each one
// that ends, which makes the end of ten thousand quadratic; the clean-up reaps them itself.
class ChildSignalHeld {
 public:
  ChildSignalHeld() {
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child, &saved_);
  }
  ~ChildSignalHeld() noexcept { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  ChildSignalHeld(const ChildSignalHeld&) = delete;
  ChildSignalHeld& operator=(const ChildSignalHeld&) = delete;
  ChildSignalHeld(ChildSignalHeld&&) = delete;
  ChildSignalHeld& operator=(ChildSignalHeld&&) = delete;

 private:
  sigset_t saved_{};
};

bool Stopped(const ProcessState& process) {
  if (process.state == 'T' || process.state == 't') return true;
  if (process.state == 'Z' && process.threads > 1 && EveryThreadHalted(process.pid)) return true;
  return StopPending(process.pid);
}

// The descendants as one round of the walk found them, each held by its pidfd.
class Freeze {
 public:
  // One walk from the menu down: stops what runs. True when it found every descendant stopped and
  // nothing changed since the last round: no process new, none gone, none newly ended.
  bool Round() {
    ++round_;
    bool settled = true;
    std::vector<pid_t> pending;
    if (const std::optional<ProcessState> self = ReadProcessState(self_)) AppendChildrenOf(*self, pending);
    while (!pending.empty()) {
      const pid_t pid = pending.back();
      pending.pop_back();
      const std::optional<ProcessState> process = ReadProcessState(pid);
      if (!process) {
        settled = false;  // gone between its parent's list and its own stat
        continue;
      }
      if (!Visit(*process, settled)) continue;
      AppendChildrenOf(*process, pending);
    }
    // A process that ended and was reaped since the last round may have passed children on.
    for (auto it = known_.begin(); it != known_.end();) {
      if (it->second.round == round_ || it->second.foreign) {
        ++it;
        continue;
      }
      settled = false;
      it = known_.erase(it);
    }
    return settled;
  }

  std::size_t known() const { return known_.size(); }

  bool AnyAlive() const {
    for (const auto& [pid, seen] : known_) {
      if (!seen.foreign && !seen.ended) return true;
    }
    return false;
  }

  // SIGKILL to every stopped descendant; how many it reached.
  std::size_t KillAll() const {
    std::size_t killed = 0;
    for (const auto& [pid, seen] : known_) {
      if (!seen.foreign && !seen.ended && seen.handle.Signal(SIGKILL) == SignalResult::kSent) ++killed;
    }
    return killed;
  }

  void AwaitEnd(Clock::time_point deadline) const {
    for (const auto& [pid, seen] : known_) {
      if (!seen.foreign && !seen.ended && !seen.handle.AwaitEnd(deadline)) return;
    }
  }

 private:
  struct Seen {
    ProcessHandle handle;
    unsigned round = 0;
    bool ended = false;    // a zombie when last seen
    bool foreign = false;  // not ours to signal: another user's
  };

  // Takes a process found in a children list into the round; false when its children are not ours
  // to walk (another user's process, or a pid that was taken over meanwhile).
  bool Visit(const ProcessState& process, bool& settled) {
    auto it = known_.find(process.pid);
    if (it != known_.end() && it->second.round == round_) return false;  // met twice: it moved meanwhile
    const bool ended = process.state == 'Z' && process.threads <= 1;
    // New to the walk, or a pid that an ended process left and a new one took.
    if (it == known_.end() || (it->second.ended && !ended)) return Take(process.pid, settled);
    Seen& seen = it->second;
    seen.round = round_;
    if (seen.foreign) return false;
    if (ended) {
      if (!seen.ended) settled = false;  // ended since the last round: its children moved to us
      seen.ended = true;
      return true;
    }
    if (!Stopped(process)) {
      settled = false;
      // Again, in case a process not yet stopped continued it.
      if (seen.handle.Signal(SIGSTOP) == SignalResult::kNotPermitted) seen.foreign = true;
    }
    return !seen.foreign;
  }

  // A process met for the first time: held by a pidfd, which pins it, then checked to be a child of
  // ours or of one of ours, so that a pid reused between the list and the pidfd is left alone; then
  // stopped.
  bool Take(pid_t pid, bool& settled) {
    known_.erase(pid);
    std::optional<ProcessHandle> handle = ProcessHandle::Open(pid);
    const std::optional<ProcessState> process = handle ? ReadProcessState(pid) : std::nullopt;
    if (!process || !Ours(process->parent)) {
      settled = false;  // it ended meanwhile, and what it started may have moved to us
      return false;
    }
    const bool ended = process->state == 'Z' && process->threads <= 1;
    const bool foreign = !ended && handle->Signal(SIGSTOP) == SignalResult::kNotPermitted;
    known_.emplace(pid, Seen{std::move(*handle), round_, ended, foreign});
    // Another user's processes do not hold the walk up, however many come.
    if (!foreign) settled = false;
    return !foreign;
  }

  bool Ours(pid_t parent) const {
    if (parent == self_) return true;
    const auto it = known_.find(parent);
    return it != known_.end() && !it->second.foreign;
  }

  const pid_t self_ = getpid();
  unsigned round_ = 0;
  std::unordered_map<pid_t, Seen> known_;
};

void ReapEnded() {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

}  // namespace

std::size_t EndLeftovers(std::chrono::milliseconds bound) {
  const Clock::time_point deadline = Clock::now() + bound;
  DescriptorRoom room;
  const ChildSignalHeld held;
  std::size_t killed = 0;
  for (;;) {
    Freeze freeze;
    bool settled = false;
    bool on_time = true;
    for (;;) {
      const std::size_t known_before = freeze.known();
      settled = freeze.Round();
      on_time = Clock::now() < deadline;
      if (settled || !on_time) break;
      // A new process goes at once (a chain is on the move); only the wait for stops to land pauses.
      if (freeze.known() <= known_before) std::this_thread::sleep_for(kStopLanding);
    }
    if (!freeze.AnyAlive()) break;
    // Past the bound what was stopped is killed all the same, without waiting for it.
    killed += freeze.KillAll();
    if (!on_time) break;
    freeze.AwaitEnd(deadline);
    ReapEnded();
  }
  ReapEnded();
  return killed;
}

}  // namespace console
