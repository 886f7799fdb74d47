// The child runs in its own foreground process group with default signals; the menu waits and never stops.
#include "console/host/command_runner.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/glyph_table.h"
#include "console/host/signal_bridge.h"
#include "console/run_error.h"

extern char** environ;

namespace console {

namespace {

constexpr std::string_view kInterpreterEntry = "COMSPEC=";
constexpr const char* kDefaultInterpreter = "/bin/sh";

std::string Interpreter() {
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    if (text.substr(0, kInterpreterEntry.size()) == kInterpreterEntry) return std::string(text.substr(kInterpreterEntry.size()));
  }
  return kDefaultInterpreter;
}

// The interpreter reads UTF-8; control bytes such as a tab stay what they are in a command.
std::string CommandLineUtf8(const Text& line) {
  std::string utf8;
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    utf8 += byte < 0x80 ? std::string(1, c) : EncodeUtf8(kCp437ToUnicode[byte]);
  }
  return utf8;
}

class SpawnAttributes {
 public:
  explicit SpawnAttributes(bool own_group) {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
    // Every signal at its default and none blocked: an ignored signal would stay ignored across exec,
    // and the game could never be stopped with Ctrl+C.
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (own_group) {
      // Its own foreground group: Ctrl+Z and Ctrl+C reach the command, never the menu.
      flags |= POSIX_SPAWN_SETPGROUP;
      posix_spawnattr_setpgroup(&attributes_, 0);
      posix_spawn_file_actions_addtcsetpgrp_np(&actions_, STDIN_FILENO);
    }
    posix_spawnattr_setflags(&attributes_, flags);
  }
  ~SpawnAttributes() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  const posix_spawnattr_t* attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

// Waits for the command; a stopped command is continued at once, so the kiosk never freezes.
void WaitFor(pid_t child, bool own_group) {
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WUNTRACED);
    if (done < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (WIFSTOPPED(status)) {
      kill(own_group ? -child : child, SIGCONT);
      continue;
    }
    // Its own children may still be stopped with it.
    if (own_group) kill(-child, SIGCONT);
    return;
  }
}

// While the command runs the menu is in the background; SIGTTOU blocked lets it take the terminal back.
void TakeForeground(int tty_fd) {
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigset_t old;
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(tty_fd, getpgrp());
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

void RunCommand(Console& console, const Text& command_line, std::source_location where) {
  if (command_line.size() > kMaxCommandLength) RaiseError(ErrorNumber::kIllegalFunctionCall, where);
  const std::string interpreter = Interpreter();
  const std::string line = CommandLineUtf8(command_line);
  std::vector<char*> arguments = {const_cast<char*>(interpreter.c_str())};
  if (!command_line.empty()) {
    arguments.push_back(const_cast<char*>("-c"));
    arguments.push_back(const_cast<char*>(line.c_str()));
  }
  arguments.push_back(nullptr);

  const int tty_fd = console.terminal().input_is_terminal() ? STDIN_FILENO : -1;
  // Job control only where we own the terminal's foreground.
  const bool own_group = tty_fd >= 0 && tcgetpgrp(tty_fd) == getpgrp();
  console.HandOver();
  signal_bridge::SetInterruptsIgnored(true);
  int failure = 0;
  {
    SpawnAttributes spawn(own_group);
    pid_t child = 0;
    failure = posix_spawn(&child, interpreter.c_str(), spawn.actions(), spawn.attributes(), arguments.data(), environ);
    if (failure == 0) WaitFor(child, own_group);
  }
  if (own_group) TakeForeground(tty_fd);
  signal_bridge::SetInterruptsIgnored(false);
  console.TakeBack();
  if (failure == ENOMEM || failure == EAGAIN) RaiseError(ErrorNumber::kOutOfMemory, where);
  if (failure != 0) RaiseError(ErrorNumber::kIllegalFunctionCall, where);
}

}  // namespace console
