// The processes a command leaves behind, as /proc shows them: who descends from us, and who is stopped.
#pragma once

#include <sys/types.h>

#include <vector>

#include "console/host/host_only.h"

namespace console {

struct ProcessState {
  pid_t pid = 0;
  char state = '?';  // 'T' stopped by a signal, 'Z' ended and not yet reaped
  pid_t group = 0;
};

// Every process below `root` (children, their children, ...), read from /proc/PID/task/TID/children;
// with the menu as subreaper that includes what a command left and moved to a session of its own.
std::vector<ProcessState> DescendantsOf(pid_t root);

}  // namespace console
