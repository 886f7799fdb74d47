// Preloaded into a program, records every write to a terminal with its instant, so that the end screen's
// output can be replayed as it went out (endscreen_replay). The log named by QUA_WRITE_LOG holds, per
// write: the nanoseconds since the first (int64), the length (uint32), the bytes.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

int log_fd = -2;  // -2: not opened yet, -1: no log
int64_t first_write_ns = -1;
// Per descriptor: 0 not asked yet, 1 a terminal, 2 something else.
std::array<uint8_t, 1024> kinds{};

ssize_t RawWrite(int fd, const void* bytes, std::size_t size) { return syscall(SYS_write, fd, bytes, size); }

int64_t Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

bool Terminal(int fd) {
  if (fd < 0 || static_cast<std::size_t>(fd) >= kinds.size()) return false;
  uint8_t& kind = kinds[static_cast<std::size_t>(fd)];
  if (kind == 0) kind = isatty(fd) ? 1 : 2;
  return kind == 1;
}

void Record(int64_t at, const void* bytes, std::size_t size) {
  if (log_fd == -2) {
    const char* path = std::getenv("QUA_WRITE_LOG");
    log_fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
  }
  if (log_fd < 0) return;
  if (first_write_ns < 0) first_write_ns = at;
  std::array<char, 12> header{};
  const int64_t offset = at - first_write_ns;
  const auto length = static_cast<uint32_t>(size);
  std::memcpy(header.data(), &offset, sizeof offset);
  std::memcpy(header.data() + sizeof offset, &length, sizeof length);
  RawWrite(log_fd, header.data(), header.size());
  RawWrite(log_fd, bytes, size);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, std::size_t size) {
  const int64_t at = Now();
  const ssize_t written = RawWrite(fd, bytes, size);
  if (written > 0 && fd != log_fd && Terminal(fd)) Record(at, bytes, static_cast<std::size_t>(written));
  return written;
}
