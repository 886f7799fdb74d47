// A test-only program, started by a test game, that leaves processes behind and returns at once:
//   leftover_maker chain DELAY_MS HEARD: a chain that forks, lets its parent exit and goes on so, with a
//     new pid every few tens of microseconds;
//   leftover_maker bomb DELAY_MS HEARD: a fork bomb, every process starting two and ending;
//   leftover_maker sleepers COUNT: COUNT processes that wait for ever.
// All of them ignore SIGHUP and let go of the terminal; a chain's or a bomb's processes, after
// DELAY_MS, each start a session of their own, open the terminal again by its name and append whatever
// they read to the file HEARD.
//   leftover_maker stamp FILE: writes the monotonic clock's nanoseconds to FILE, as a game's last
//     command (run by exec, it needs no fork, which a bomb at its limit leaves none of).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

// How long a process that opened the terminal goes on reading: a survivor must not outlive the test
// that made it by much, and the test's cgroup ends it anyway.
constexpr auto kListening = std::chrono::seconds(20);

[[noreturn]] void Listen(const char* terminal, const char* heard) {
  setsid();
  const int tty = open(terminal, O_RDONLY | O_NOCTTY);
  const int out = open(heard, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const auto until = Clock::now() + kListening;
  char buffer[256];
  while (tty >= 0 && Clock::now() < until) {
    const ssize_t got = read(tty, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (out >= 0 && write(out, buffer, static_cast<size_t>(got)) < 0) break;
  }
  _exit(0);
}

[[noreturn]] void Chain(Clock::time_point listen_at, const char* terminal, const char* heard) {
  for (;;) {
    if (Clock::now() >= listen_at) Listen(terminal, heard);
    const pid_t child = fork();
    if (child > 0) _exit(0);  // the child goes on, under a new pid
    // A failed fork (a pids limit) is tried again by the same process.
  }
}

// The classic shape: each process starts two and ends, so that the bomb changes its pids as well.
[[noreturn]] void Bomb(Clock::time_point listen_at, const char* terminal, const char* heard) {
  for (int started = 0;;) {
    if (Clock::now() >= listen_at) Listen(terminal, heard);
    const pid_t child = fork();
    if (child == 0) {
      started = 0;
    } else if (child > 0 && ++started == 2) {
      _exit(0);
    }
    // A failure at the pids limit is tried again.
  }
}

// Returns in the first process; the others never return.
void Sleepers(long count) {
  for (long made = 0; made < count;) {
    const pid_t child = fork();
    if (child == 0) {
      for (;;) pause();
    }
    if (child > 0) ++made;
  }
}

void LetGoOfTheTerminal() {
  signal(SIGHUP, SIG_IGN);
  const int null = open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
  if (null > 2) close(null);
}

void WriteStamp(const char* path) {
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
  const std::string text = std::to_string(now.count()) + "\n";
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (write(fd, text.data(), text.size()) < 0) std::perror("stamp");
  close(fd);
}

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s chain|bomb DELAY_MS HEARD | sleepers COUNT | stamp FILE\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage(argv[0]);
  const std::string_view kind = argv[1];
  if (kind == "stamp" && argc == 3) {
    WriteStamp(argv[2]);
    return 0;
  }
  if (kind == "sleepers" && argc == 3) {
    LetGoOfTheTerminal();
    Sleepers(std::atol(argv[2]));
    return 0;
  }
  if ((kind != "chain" && kind != "bomb") || argc != 4) return Usage(argv[0]);
  const auto listen_at = Clock::now() + std::chrono::milliseconds(std::atol(argv[2]));
  const char* heard = argv[3];
  const char* name = ttyname(STDIN_FILENO);
  if (name == nullptr) {
    std::fprintf(stderr, "leftover_maker: standard input is no terminal\n");
    return 2;
  }
  static char terminal[256];
  std::snprintf(terminal, sizeof terminal, "%s", name);
  LetGoOfTheTerminal();
  // The first of it returns at once, so that the game ends while the rest is on the move.
  if (fork() != 0) return 0;
  if (kind == "chain") Chain(listen_at, terminal, heard);
  Bomb(listen_at, terminal, heard);
}
