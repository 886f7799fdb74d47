// Which terminal settings a command left other than it found them, by stty's names.
#pragma once

#include <termios.h>

#include <string_view>
#include <vector>

#include "console/host/host_only.h"

namespace console {

// A flag by its name, "-name" when it went off; a control character by its name alone.
std::vector<std::string_view> SettingsChanged(const termios& handed_over, const termios& found);

}  // namespace console
