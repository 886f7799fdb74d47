// What the terminal in use can show and accept, worked out once from its environment.
#pragma once

#include <string_view>

#include "console/vt/key_sequences.h"

namespace console {

enum class ColourDepth { kAnsi16, kCube256, kTrueColour };
enum class GlyphSet { kUtf8, kLatin1, kAscii };

// Terminals that differ in which control sequences are safe to send; named by TERM.
enum class TerminalFamily {
  kOther,         // unknown: only what every VT100 descendant accepts
  kLinuxConsole,  // linux
  kXterm,         // xterm and the terminals that claim to be it (VTE, Konsole)
  kKitty,         // xterm-kitty, foot, alacritty
  kRxvt,          // rxvt, rxvt-unicode
  kTmux,          // tmux, or screen* inside tmux
  kScreen,        // GNU screen
};

// How the 16 palette entries can be set to the PC colours and put back.
enum class PaletteControl { kNone, kOsc4, kLinuxConsole };
// Which characters `CSI n b` repeats correctly.
enum class Repeats { kNone, kAsciiOnly, kAll };

struct TerminalProfile {
  ColourDepth colours = ColourDepth::kAnsi16;
  GlyphSet glyphs = GlyphSet::kUtf8;
  TerminalFamily family = TerminalFamily::kXterm;
  KeyDialect keys = KeyDialect::kXterm;  // the sequences its keys send
  PaletteControl palette = PaletteControl::kNone;
  Repeats repeats = Repeats::kAll;
  // Erasing is known to fill with the current background colour (the terminfo flag bce), so black
  // margins can be erased instead of written out.
  bool erases_in_colour = false;
  // Keys can be switched to the kitty keyboard protocol (a game may leave its flags pushed).
  bool kitty_keyboard = false;
  // Holds what it shows between CSI ? 2026 h and l (synchronized output).
  bool synchronized_output = false;

  // No blink (it shows as a bright background), own cursor shape, no complete-attribute shortcuts.
  bool linux_console() const { return family == TerminalFamily::kLinuxConsole; }
};

// What the host knows about the terminal: TERM, COLORTERM, the locale's charset, whether TMUX is set,
// and whether the output is a Linux virtual console itself (not merely TERM=linux over a line).
struct TerminalEnvironment {
  std::string_view term;
  std::string_view colorterm;
  std::string_view charset;
  bool inside_tmux = false;
  bool virtual_console = false;
};

TerminalProfile ProfileFor(const TerminalEnvironment& environment);

}  // namespace console
