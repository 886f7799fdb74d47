// What the Linux virtual console tells about itself: which characters its font can draw, its palette.
#pragma once

#include <optional>
#include <vector>

#include "console/host/host_only.h"
#include "console/vt/terminal_modes.h"

namespace console {

// Whether fd is a Linux virtual console (not a pseudo-terminal or a serial line).
bool IsVirtualConsole(int fd);
// The console's palette now, in ANSI order; nullopt when fd is not a virtual console.
std::optional<Palette> ConsolePalette(int fd);

// The Unicode code points the font of the virtual console on tty_fd maps; nullopt when tty_fd is
// not a virtual console (a pseudo-terminal, a serial line) or the console would not tell.
std::optional<std::vector<char32_t>> ConsoleFontCodePoints(int tty_fd);

}  // namespace console
