// The menu's floor as a program: the smallest paint written in one go, then each cursor key answered with
// a ready-made redraw, and Enter, where the menu would run a game that returns at once, with the paint
// again, so that the side-by-side runs can hold the menu against it.
// Usage: menu_floor DIR (as written by paint_floor --write DIR TERMINAL); ends at q, end of input or a signal.
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: menu_floor DIR\n");
    return 2;
  }
  const std::string directory = argv[1];
  constexpr int kEntries = 3;
  std::array<std::string, kEntries + 1> down;
  std::array<std::string, kEntries + 1> up;
  for (int entry = 1; entry <= kEntries; ++entry) {
    down[static_cast<std::size_t>(entry)] = Slurp(directory + "/down-" + std::to_string(entry));
    up[static_cast<std::size_t>(entry)] = Slurp(directory + "/up-" + std::to_string(entry));
  }
  termios saved{};
  const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  const std::string paint = Slurp(directory + "/paint");
  WriteAll(paint);
  int selection = 1;
  // The last three bytes read, enough for CSI A/B and SS3 A/B.
  std::string tail;
  std::array<char, 64> buffer{};
  for (bool running = true; running;) {
    const ssize_t n = read(STDIN_FILENO, buffer.data(), buffer.size());
    running = n > 0;
    for (ssize_t i = 0; i < n && running; ++i) {
      const char c = buffer[static_cast<std::size_t>(i)];
      running = c != 'q';
      tail = (tail + c).substr(tail.size() + 1 > 3 ? tail.size() + 1 - 3 : 0);
      const bool arrow = tail.size() == 3 && tail[0] == '\x1b' && (tail[1] == '[' || tail[1] == 'O');
      if (c == '\r') {
        WriteAll(paint);
        selection = 1;
      }
      if (!running || !arrow || (c != 'A' && c != 'B')) continue;
      const auto from = static_cast<std::size_t>(selection);
      WriteAll(c == 'B' ? down[from] : up[from]);
      selection = (selection - 1 + (c == 'B' ? 1 : kEntries - 1)) % kEntries + 1;
    }
  }
  if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return 0;
}
