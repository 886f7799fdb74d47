// The end screen's floor: the bytes it wrote, in the same chunks at the same instants from its start, as
// write_recorder logged them, and nothing else: no clock reading, no generator, no screen model. Chunks
// that followed one another within one wake-up (the reseeds a wake-up catches up on) follow one another
// here too, without a sleep between them.
// Usage: endscreen_replay LOG; sleeps once the log is played out.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Chunk {
  int64_t at_ns;
  std::size_t offset, size;  // in the log's bytes
};

timespec Plus(timespec start, int64_t ns) {
  const int64_t total = int64_t{start.tv_nsec} + ns % 1'000'000'000;
  start.tv_sec += static_cast<time_t>(ns / 1'000'000'000 + total / 1'000'000'000);
  start.tv_nsec = static_cast<long>(total % 1'000'000'000);
  return start;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: endscreen_replay LOG\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string log{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<Chunk> chunks;
  constexpr std::size_t kHeader = sizeof(int64_t) + sizeof(uint32_t);
  for (std::size_t at = 0; at + kHeader <= log.size();) {
    int64_t ns = 0;
    uint32_t size = 0;
    std::memcpy(&ns, log.data() + at, sizeof ns);
    std::memcpy(&size, log.data() + at + sizeof ns, sizeof size);
    if (at + kHeader + size > log.size()) break;
    chunks.push_back({ns, at + kHeader, size});
    at += kHeader + size;
  }
  // Closer than this to the chunk before, a chunk came from the same wake-up: the end screen's sleeps
  // are a millisecond at least.
  constexpr int64_t kSameWakeUpNs = 500'000;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  int64_t previous_ns = -kSameWakeUpNs;
  for (const Chunk& chunk : chunks) {
    const timespec when = Plus(start, chunk.at_ns);
    while (chunk.at_ns - previous_ns >= kSameWakeUpNs &&
           clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) != 0) {
    }
    previous_ns = chunk.at_ns;
    std::size_t done = 0;
    while (done < chunk.size) {
      const ssize_t n = write(STDOUT_FILENO, log.data() + chunk.offset + done, chunk.size - done);
      if (n <= 0) return 1;
      done += static_cast<std::size_t>(n);
    }
  }
  for (;;) pause();
}
