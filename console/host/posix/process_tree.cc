// Reading the process tree from /proc: no signals, no waiting, only what the kernel reports now.
#include "console/host/posix/process_tree.h"

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace console {

namespace {

std::string TaskDirectory(pid_t pid) { return "/proc/" + std::to_string(pid) + "/task"; }

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  const std::string tasks = TaskDirectory(pid);
  DIR* directory = opendir(tasks.c_str());
  if (directory == nullptr) return children;
  while (const dirent* entry = readdir(directory)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::ifstream list(tasks + "/" + entry->d_name + "/children");
    pid_t child = 0;
    while (list >> child) children.push_back(child);
  }
  closedir(directory);
  return children;
}

// Fields 3 and 5 of /proc/PID/stat; the name before them may hold blanks and parentheses.
bool ReadState(pid_t pid, ProcessState& process) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  const std::size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return false;
  std::istringstream rest(text.substr(name_end + 1));
  pid_t parent = 0;
  process.pid = pid;
  return static_cast<bool>(rest >> process.state >> parent >> process.group);
}

}  // namespace

std::vector<ProcessState> DescendantsOf(pid_t root) {
  std::vector<ProcessState> found;
  std::vector<pid_t> pending = ChildrenOf(root);
  // A bound, so that a fork bomb cannot keep the menu walking.
  constexpr std::size_t kMostProcesses = 4096;
  while (!pending.empty() && found.size() < kMostProcesses) {
    const pid_t pid = pending.back();
    pending.pop_back();
    ProcessState process;
    if (!ReadState(pid, process)) continue;  // gone meanwhile
    found.push_back(process);
    for (const pid_t child : ChildrenOf(pid)) pending.push_back(child);
  }
  return found;
}

}  // namespace console
