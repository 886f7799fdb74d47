// The processes a command leaves behind, as /proc shows them: who descends from us, and who is stopped.
#pragma once

#include <sys/types.h>

#include <optional>
#include <vector>

#include "console/host/host_only.h"

namespace console {

struct ProcessState {
  pid_t pid = 0;
  char state = '?';  // 'T' stopped by a signal, 't' stopped by a tracer, 'Z' ended and not yet reaped
  pid_t parent = 0;
  pid_t group = 0;
  long threads = 1;
};

// What /proc/PID/stat says now; nullopt once the process is gone.
std::optional<ProcessState> ReadProcessState(pid_t pid);
// The children of every thread of `process`, appended to `children`.
void AppendChildrenOf(const ProcessState& process, std::vector<pid_t>& children);
// Whether every thread of the process is stopped or ended: a process whose main thread ended shows
// as 'Z' while its other threads may still run.
bool EveryThreadHalted(pid_t pid);
// A SIGSTOP sent to the process and not yet taken: it stops before it runs another instruction of its
// own, and a fork it is in fails (a vfork's parent waits so until its child goes on).
bool StopPending(pid_t pid);

// Every process below `root` (children, their children, ...), read from /proc/PID/task/TID/children;
// with the menu as subreaper that includes what a command left and moved to a session of its own.
std::vector<ProcessState> DescendantsOf(pid_t root);

}  // namespace console
