// Asking the Linux console for its font's Unicode map and its palette (GIO_UNIMAP, GIO_CMAP; no privilege
// needed on one's own console).
#include "console/host/posix/console_font.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>

namespace console {

namespace {

// The map is read in two steps (size, then contents); a font loaded in between makes the second
// step too small again, so it is retried a few times.
constexpr int kAttempts = 3;

}  // namespace

bool IsVirtualConsole(int fd) {
  char keyboard_type = 0;
  return fd >= 0 && ioctl(fd, KDGKBTYPE, &keyboard_type) == 0;
}

std::optional<Palette> ConsolePalette(int tty_fd) {
  if (!IsVirtualConsole(tty_fd)) return std::nullopt;
  std::array<unsigned char, 48> map{};
  if (ioctl(tty_fd, GIO_CMAP, map.data()) != 0) return std::nullopt;
  Palette palette{};
  for (std::size_t slot = 0; slot < palette.size(); ++slot) {
    palette[slot] = {map[3 * slot], map[3 * slot + 1], map[3 * slot + 2]};
  }
  return palette;
}

std::optional<std::vector<char32_t>> ConsoleFontCodePoints(int tty_fd) {
  if (tty_fd < 0 || !IsVirtualConsole(tty_fd)) return std::nullopt;
  std::vector<unipair> pairs;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    unimapdesc request{static_cast<unsigned short>(pairs.size()), pairs.data()};
    if (ioctl(tty_fd, GIO_UNIMAP, &request) == 0) {
      std::vector<char32_t> code_points;
      code_points.reserve(request.entry_ct);
      for (std::size_t i = 0; i < request.entry_ct; ++i) code_points.push_back(pairs[i].unicode);
      std::sort(code_points.begin(), code_points.end());
      code_points.erase(std::unique(code_points.begin(), code_points.end()), code_points.end());
      return code_points;
    }
    // ENOMEM: the buffer was too small and the kernel has put the needed count in entry_ct.
    if (errno != ENOMEM || request.entry_ct <= pairs.size()) return std::nullopt;
    pairs.resize(request.entry_ct);
  }
  return std::nullopt;
}

}  // namespace console
