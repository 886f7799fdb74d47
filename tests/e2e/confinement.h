// A menu run as a user of its own in a pids cgroup of its own, made for one test: nothing it leaves
// can escape the test (the cgroup lists all of it, a kill(-1) of its user reaches only it), and a
// fork bomb is held by the cgroup's limit. Needs root; without it a test skips.
#ifndef TESTS_E2E_CONFINEMENT_H_
#define TESTS_E2E_CONFINEMENT_H_

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/e2e/temp_dir.h"

namespace tests {

class Confinement {
 public:
  // Why the confinement cannot be made here; empty when it can.
  static std::string Unavailable() {
    if (geteuid() != 0) return "needs root: the menu runs as a user of its own in a pids cgroup made for the test";
    const std::string hierarchy = PidsHierarchy();
    if (hierarchy.empty()) return "no pids cgroup controller (cgroup v1 /sys/fs/cgroup/pids or v2 with pids)";
    if (!std::filesystem::exists("/usr/bin/setpriv")) return "no /usr/bin/setpriv (Debian package util-linux)";
    // A cgroup must be possible to make, not only to see (a container may show a read-only one).
    const std::string probe = hierarchy + "/qua_e2e_probe_" + std::to_string(getpid());
    std::error_code error;
    if (!std::filesystem::create_directory(probe, error)) return "cannot make a cgroup under " + hierarchy;
    std::filesystem::remove(probe, error);
    return "";
  }

  explicit Confinement(long pids_max) : uid_(UnusedUid()) {
    static std::atomic<int> made{0};
    path_ = PidsHierarchy() + "/qua_e2e_" + std::to_string(getpid()) + "_" + std::to_string(made++);
    std::filesystem::create_directory(path_);
    WriteFile(path_ + "/pids.max", std::to_string(pids_max));
  }
  ~Confinement() {
    EndAll();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  Confinement(const Confinement&) = delete;
  Confinement& operator=(const Confinement&) = delete;

  uid_t uid() const { return uid_; }

  // The command line that puts itself into the cgroup and runs `program` as the user.
  std::vector<std::string> Command(const std::string& program) const {
    const std::string id = std::to_string(uid_);
    return {"/bin/sh",
            "-c",
            "echo $$ > \"$0\" && exec \"$@\"",
            path_ + "/cgroup.procs",
            "/usr/bin/setpriv",
            "--reuid=" + id,
            "--regid=" + id,
            "--clear-groups",
            program};
  }

  // Gives the user a file or folder, as a login gives it its terminal.
  void Give(const std::string& path) const {
    if (chown(path.c_str(), uid_, uid_) != 0) throw std::runtime_error("cannot chown " + path);
  }

  // Every process in the cgroup now; an ended one has left it.
  std::vector<pid_t> Processes() const {
    std::istringstream list(ReadFile(path_ + "/cgroup.procs"));
    std::vector<pid_t> pids;
    for (pid_t pid = 0; list >> pid;) pids.push_back(pid);
    return pids;
  }

  // Where the cgroup counts the forks that failed at its limit, and how often.
  std::string EventsFile() const { return path_ + "/pids.events"; }
  long TimesHeld() const {
    std::istringstream events(ReadFile(EventsFile()));
    std::string key;
    long count = 0;
    while (events >> key >> count) {
      if (key == "max") return count;
    }
    return 0;
  }

  // Every process of the user at once, by a kill(-1) sent as that user, until the cgroup is empty.
  void EndAll() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Processes().empty() && std::chrono::steady_clock::now() < deadline) {
      const pid_t killer = fork();
      if (killer == 0) {
        if (setresgid(uid_, uid_, uid_) == 0 && setresuid(uid_, uid_, uid_) == 0) kill(-1, SIGKILL);
        _exit(0);
      }
      if (killer > 0) waitpid(killer, nullptr, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  // Where pids cgroups are made: the v1 hierarchy, or the v2 root with the controller enabled.
  static std::string PidsHierarchy() {
    if (std::filesystem::exists("/sys/fs/cgroup/pids/cgroup.procs")) return "/sys/fs/cgroup/pids";
    if (ReadFile("/sys/fs/cgroup/cgroup.controllers").find("pids") == std::string::npos) return "";
    std::ofstream("/sys/fs/cgroup/cgroup.subtree_control") << "+pids";
    return ReadFile("/sys/fs/cgroup/cgroup.subtree_control").find("pids") == std::string::npos ? "" : "/sys/fs/cgroup";
  }

  // A uid far above any account's, with no process yet, one for each test process.
  static uid_t UnusedUid() {
    constexpr uid_t kBase = 1'700'000'000;
    return kBase + static_cast<uid_t>(getpid());
  }

  uid_t uid_;
  std::string path_;
};

}  // namespace tests

#endif  // TESTS_E2E_CONFINEMENT_H_
