// Which characters the Linux console's loaded font can draw.
#pragma once

#include <optional>
#include <vector>

namespace console {

// The Unicode code points the font of the virtual console on tty_fd maps; nullopt when tty_fd is
// not a virtual console (a pseudo-terminal, a serial line) or the console would not tell.
std::optional<std::vector<char32_t>> ConsoleFontCodePoints(int tty_fd);

}  // namespace console
