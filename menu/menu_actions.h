// The menu's actions after Enter: run the game, take the password, or run the end command.
#pragma once

#include <chrono>

#include "console/text.h"
#include "console/text_screen.h"
#include "menu/launch_file.h"
#include "menu/menu_host.h"

namespace menu {

// What a wrong password costs before the menu comes back, so that guessing is slow; the right one
// leaves at once.
inline constexpr std::chrono::milliseconds kWrongPasswordDelay{1000};

enum class ActOutcome { kRepaint, kLeave };

// What the menu keeps from one choice to the next.
struct MenuState {
  LaunchEntries entries;
  console::Text typed_password;  // empty at start; kept until the next password prompt
};

// Acts on the chosen entry (1-3). kLeave means the password matched: the screen is cleared and the
// program is to end normally.
ActOutcome Act(int chosen_item, console::TextScreen& screen, MenuHost& host, MenuState& state);

}  // namespace menu
