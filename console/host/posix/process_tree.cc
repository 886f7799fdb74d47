// Reading the process tree from /proc: no signals, no waiting, only what the kernel reports now.
#include "console/host/posix/process_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace console {

namespace {

// /proc files are read with plain read(2) into a buffer on the stack: a clean-up reads tens of
// thousands of them.
constexpr std::size_t kStatSize = 1024;
constexpr std::size_t kStatusSize = 4096;
constexpr std::size_t kChildrenSize = 16384;

template <std::size_t N>
std::string_view ReadProcFile(const char* path, std::array<char, N>& buffer) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::size_t size = 0;
  while (size < buffer.size()) {
    const ssize_t got = read(fd, buffer.data() + size, buffer.size() - size);
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
  }
  close(fd);
  return {buffer.data(), size};
}

std::string ProcPath(pid_t pid, std::string_view rest) { return "/proc/" + std::to_string(pid) + std::string(rest); }

// The next blank-separated number of `text` from `at`; false at the end.
template <typename Number>
bool NextNumber(std::string_view text, std::size_t& at, Number& value) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
  if (at >= text.size()) return false;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (error != std::errc()) return false;
  at = static_cast<std::size_t>(end - text.data());
  return true;
}

// Skips `count` blank-separated fields of `text` from `at`.
void SkipFields(std::string_view text, std::size_t& at, int count) {
  for (int field = 0; field < count; ++field) {
    while (at < text.size() && text[at] == ' ') ++at;
    while (at < text.size() && text[at] != ' ') ++at;
  }
}

// Every number in the file, however long it is: a subreaper's list may hold tens of thousands.
void AppendNumbersOf(const char* path, std::vector<pid_t>& numbers) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::array<char, kChildrenSize> buffer;
  std::size_t kept = 0;  // the start of a number cut off at the end of the last read
  for (;;) {
    const ssize_t got = read(fd, buffer.data() + kept, buffer.size() - kept);
    const std::size_t size = kept + static_cast<std::size_t>(std::max<ssize_t>(got, 0));
    const bool last = got <= 0;
    std::size_t complete = size;
    if (!last) {
      while (complete > 0 && buffer[complete - 1] != ' ' && buffer[complete - 1] != '\n') --complete;
    }
    const std::string_view text(buffer.data(), complete);
    std::size_t at = 0;
    pid_t number = 0;
    while (NextNumber(text, at, number)) numbers.push_back(number);
    if (last) break;
    kept = size - complete;
    std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(complete),
              buffer.begin() + static_cast<std::ptrdiff_t>(size), buffer.begin());
  }
  close(fd);
}

// The task directories of a process, one a thread.
std::vector<pid_t> TasksOf(pid_t pid) {
  std::vector<pid_t> tasks;
  const std::string directory_path = ProcPath(pid, "/task");
  DIR* directory = opendir(directory_path.c_str());
  if (directory == nullptr) return tasks;
  while (const dirent* entry = readdir(directory)) {
    pid_t task = 0;
    const std::string_view name(entry->d_name);
    if (std::from_chars(name.data(), name.data() + name.size(), task).ec == std::errc()) tasks.push_back(task);
  }
  closedir(directory);
  return tasks;
}

// Field 3 of a stat text; the name before it may hold blanks and parentheses.
std::size_t StateAt(std::string_view stat) {
  const std::size_t name_end = stat.rfind(')');
  return name_end == std::string_view::npos || name_end + 2 >= stat.size() ? std::string_view::npos : name_end + 2;
}

}  // namespace

std::optional<ProcessState> ReadProcessState(pid_t pid) {
  std::array<char, kStatSize> buffer;
  const std::string path = ProcPath(pid, "/stat");
  const std::string_view stat = ReadProcFile(path.c_str(), buffer);
  std::size_t at = StateAt(stat);
  if (at == std::string_view::npos) return std::nullopt;
  ProcessState process;
  process.pid = pid;
  process.state = stat[at++];
  // Fields 4 and 5, then 20 (the number of threads).
  if (!NextNumber(stat, at, process.parent) || !NextNumber(stat, at, process.group)) return std::nullopt;
  SkipFields(stat, at, 14);
  if (!NextNumber(stat, at, process.threads)) return std::nullopt;
  return process;
}

void AppendChildrenOf(const ProcessState& process, std::vector<pid_t>& children) {
  // One thread, the usual case: its one list, without reading the task directory.
  const std::vector<pid_t> tasks = process.threads <= 1 ? std::vector<pid_t>{process.pid} : TasksOf(process.pid);
  for (const pid_t task : tasks) {
    const std::string path = ProcPath(process.pid, "/task/" + std::to_string(task) + "/children");
    AppendNumbersOf(path.c_str(), children);
  }
}

bool EveryThreadHalted(pid_t pid) {
  std::array<char, kStatSize> buffer;
  for (const pid_t task : TasksOf(pid)) {
    const std::string path = ProcPath(pid, "/task/" + std::to_string(task) + "/stat");
    const std::string_view stat = ReadProcFile(path.c_str(), buffer);
    const std::size_t at = StateAt(stat);
    if (at == std::string_view::npos) continue;  // that thread is gone
    const char state = stat[at];
    if (state != 'T' && state != 't' && state != 'Z' && state != 'X') return false;
  }
  return true;
}

bool StopPending(pid_t pid) {
  std::array<char, kStatusSize> buffer;
  const std::string path = ProcPath(pid, "/status");
  const std::string_view status = ReadProcFile(path.c_str(), buffer);
  // ShdPnd: the signals sent to the whole process, in hexadecimal, bit N-1 for signal N.
  constexpr std::string_view kShared = "\nShdPnd:";
  const std::size_t line = status.find(kShared);
  if (line == std::string_view::npos) return false;
  std::size_t at = line + kShared.size();
  while (at < status.size() && (status[at] == ' ' || status[at] == '\t')) ++at;
  uint64_t pending = 0;
  std::from_chars(status.data() + at, status.data() + status.size(), pending, 16);
  return ((pending >> (SIGSTOP - 1)) & 1U) != 0;
}

std::vector<ProcessState> DescendantsOf(pid_t root) {
  std::vector<ProcessState> found;
  std::vector<pid_t> pending;
  if (const std::optional<ProcessState> self = ReadProcessState(root)) AppendChildrenOf(*self, pending);
  // A bound, so that a fork bomb cannot keep the menu walking.
  constexpr std::size_t kMostProcesses = 4096;
  while (!pending.empty() && found.size() < kMostProcesses) {
    const pid_t pid = pending.back();
    pending.pop_back();
    const std::optional<ProcessState> process = ReadProcessState(pid);
    if (!process) continue;  // gone meanwhile
    found.push_back(*process);
    AppendChildrenOf(*process, pending);
  }
  return found;
}

}  // namespace console
