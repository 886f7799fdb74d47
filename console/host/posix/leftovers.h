// Ending what a command left behind: every process that descends from the menu is stopped first and
// killed only once none of them can fork any more. (A cgroup of its own for each command, ended by
// cgroup.kill, would need a cgroup v2 tree delegated to the menu's user, which a console login does
// not give; the walk needs nothing but /proc.)
#pragma once

#include <chrono>
#include <cstddef>

#include "console/host/host_only.h"

namespace console {

// Stops every descendant that the menu may signal, round after round over the children lists, until
// one round finds each of them stopped and no new one; then kills them all, waits for their end and
// reaps; and again if anything of ours still lives. Processes of other users (a game run through sudo
// as a user of its own) are left to whoever started them. Gives up silently after `bound`. Returns
// how many processes it killed.
std::size_t EndLeftovers(std::chrono::milliseconds bound);

}  // namespace console
