// Runs a program with its output in a pseudo-terminal read as fast as possible, or with no terminal
// and standard output on /dev/null, and reports the bytes, its CPU time and its peak memory.
// Usage: measured_run pty|null [--stop-after S] [--hwm-at S]... -- program [args...]
// Prints "bytes N", "user_s U", "sys_s S", "wall_s W", "status X" and "hwm_kb_at_S K" lines.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Plan {
  bool pty = true;
  std::optional<double> stop_after;
  std::vector<double> hwm_at;
  std::vector<char*> argv;
};

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "measured_run: %s: %s\n", what.c_str(), std::strerror(errno));
  _exit(1);
}

std::optional<Plan> ParseArguments(int argc, char** argv) {
  if (argc < 4) return std::nullopt;
  Plan plan;
  const std::string_view mode = argv[1];
  if (mode != "pty" && mode != "null") return std::nullopt;
  plan.pty = mode == "pty";
  int i = 2;
  for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const double value = std::strtod(argv[++i], nullptr);
    if (option == "--stop-after") {
      plan.stop_after = value;
    } else if (option == "--hwm-at") {
      plan.hwm_at.push_back(value);
    } else {
      return std::nullopt;
    }
  }
  if (i + 1 >= argc) return std::nullopt;
  plan.argv.assign(argv + i + 1, argv + argc);
  plan.argv.push_back(nullptr);
  std::sort(plan.hwm_at.begin(), plan.hwm_at.end());
  return plan;
}

// The peak resident set so far, from /proc; 0 if the process is gone.
long PeakResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// An 80x25 raw pseudo-terminal: the same line discipline for every program measured.
std::pair<int, int> OpenPty() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) Die("posix_openpt");
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) Die("opening the pty slave");
  termios settings{};
  tcgetattr(slave, &settings);
  cfmakeraw(&settings);
  tcsetattr(slave, TCSANOW, &settings);
  const winsize size{25, 80, 0, 0};
  ioctl(slave, TIOCSWINSZ, &size);
  return {master, slave};
}

pid_t Start(const Plan& plan, int slave) {
  const pid_t pid = fork();
  if (pid < 0) Die("fork");
  if (pid > 0) return pid;
  // A session of its own: the pty as its controlling terminal, or no terminal at all, so that
  // quafinal cannot fall back on the terminal of whoever runs the benchmark.
  setsid();
  int out = slave;
  if (plan.pty) {
    ioctl(slave, TIOCSCTTY, 0);
  } else {
    out = open("/dev/null", O_RDWR);
  }
  dup2(out, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  execv(plan.argv[0], plan.argv.data());
  std::fprintf(stderr, "measured_run: exec %s: %s\n", plan.argv[0], std::strerror(errno));
  _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Plan> plan = ParseArguments(argc, argv);
  if (!plan) {
    std::fprintf(stderr, "usage: %s pty|null [--stop-after S] [--hwm-at S]... -- program [args...]\n", argv[0]);
    return 2;
  }
  int master = -1;
  int slave = -1;
  if (plan->pty) std::tie(master, slave) = OpenPty();
  const auto start = Clock::now();
  const pid_t pid = Start(*plan, slave);
  if (slave >= 0) close(slave);

  const auto at = [&](double seconds) {
    return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  };
  std::vector<std::pair<double, long>> hwm;
  std::size_t next_hwm = 0;
  bool stopped = false;
  bool ended = false;
  bool reaped = false;
  unsigned long long bytes = 0;
  std::array<char, 1 << 16> buffer;
  int status = 0;
  rusage usage{};
  while (!ended) {
    const auto now = Clock::now();
    while (next_hwm < plan->hwm_at.size() && now >= at(plan->hwm_at[next_hwm])) {
      hwm.emplace_back(plan->hwm_at[next_hwm], PeakResidentKb(pid));
      ++next_hwm;
    }
    if (plan->stop_after && !stopped && now >= at(*plan->stop_after)) {
      kill(pid, SIGTERM);
      stopped = true;
    }
    // Wake for the next sample or the stop; otherwise only the output (or the end) wakes us.
    auto wake = Clock::time_point::max();
    if (next_hwm < plan->hwm_at.size()) wake = at(plan->hwm_at[next_hwm]);
    if (plan->stop_after && !stopped) wake = std::min(wake, at(*plan->stop_after));
    const auto timeout = std::chrono::milliseconds(
        wake == Clock::time_point::max()
            ? (master >= 0 ? -1 : 5)
            : std::max<long>(0, std::chrono::ceil<std::chrono::milliseconds>(wake - now).count()));
    if (master >= 0) {
      pollfd readable{master, POLLIN, 0};
      if (poll(&readable, 1, static_cast<int>(timeout.count())) < 0 && errno != EINTR) Die("poll");
      if (readable.revents == 0) continue;
      const ssize_t n = read(master, buffer.data(), buffer.size());
      if (n > 0) bytes += static_cast<unsigned long long>(n);
      // EIO: the last descriptor of the slave side is closed, the program has ended.
      ended = n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN);
    } else if (wait4(pid, &status, WNOHANG, &usage) == pid) {
      ended = reaped = true;
    } else {
      std::this_thread::sleep_for(std::min(timeout, std::chrono::milliseconds(5)));
    }
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  if (!reaped && wait4(pid, &status, 0, &usage) != pid) Die("wait4");
  if (master >= 0) close(master);
  std::printf("bytes %llu\n", bytes);
  std::printf("user_s %.3f\nsys_s %.3f\nwall_s %.3f\n",
              static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6,
              static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) * 1e-6, wall);
  std::printf("status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  for (const auto& [seconds, kb] : hwm) std::printf("hwm_kb_at_%g %ld\n", seconds, kb);
  return 0;
}
