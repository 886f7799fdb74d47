// The terminal modes the renderer relies on: the bytes that undo whatever another program left
// behind and set ours, and the bytes that give the terminal back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/vt/rgb.h"
#include "console/vt/terminal_profile.h"

namespace console {

// The 16 entries of a terminal palette, in ANSI order (1 is red, 4 blue).
using Palette = std::array<Rgb, 16>;

// Synchronized output: between these the terminal shows nothing new, then all of it at once.
inline constexpr std::string_view kHoldOutputBytes = "\x1b[?2026h";
inline constexpr std::string_view kShowHeldOutputBytes = "\x1b[?2026l";

// The PC colours as a palette, and one OSC 4 that sets all 16 entries to a palette.
Palette VgaPalette();
std::string Osc4(const Palette& palette);

// Undoes every state a program can leave that changes how our bytes are drawn or how keys arrive
// (held output, character sets, insert, origin and scroll region, wrap, alternate screen, mouse, paste,
// focus, keyboard protocols, keypad, reverse video, attributes), then sets ours, the PC palette included.
// The cursor position afterwards is undefined. `palette_set`: the PC palette went out just before (with
// the questions), so it is left out.
std::string SetUpBytes(const TerminalProfile& profile, bool palette_set = false);
// Gives back what SetUpBytes changed: held output where the terminal holds it, attributes, xterm's Alt
// key mode, the palette (the terminal's own; on the console `own_palette` as read at start, else the
// built-in one) and a visible cursor.
std::string ResetBytes(const TerminalProfile& profile, const std::optional<Palette>& own_palette);

// The cursor hidden, and shown in its normal shape (the Linux console's own shape sequence too).
std::string_view HideCursorBytes(const TerminalProfile& profile);
std::string_view ShowCursorBytes(const TerminalProfile& profile);

}  // namespace console
