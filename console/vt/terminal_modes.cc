// Set-up and reset bytes per terminal family: each undo goes only where that family accepts it.
#include "console/vt/terminal_modes.h"

#include <string_view>

#include "console/colours.h"

namespace console {

namespace {

using Families = unsigned;

constexpr Families Bit(TerminalFamily family) { return 1u << static_cast<unsigned>(family); }

constexpr Families kEveryFamily = ~0u;
constexpr Families kXtermLike = Bit(TerminalFamily::kXterm) | Bit(TerminalFamily::kKitty) | Bit(TerminalFamily::kRxvt);
constexpr Families kWithAlternateScreen = kXtermLike | Bit(TerminalFamily::kTmux) | Bit(TerminalFamily::kScreen);

struct Undo {
  std::string_view bytes;
  Families where;
  // Also to every terminal that has this, whatever its family.
  bool TerminalProfile::*capability = nullptr;
};

constexpr Families kNoFamily = 0;

// In this order: leaving the alternate screen restores a saved cursor with its attributes, character
// sets and origin mode, so everything else comes after it. Private modes that a terminal does not know
// it ignores, so the input modes go to every family; all of them before the attribute reset, which
// also undoes CSI > 4 m where a parser drops the '>' and reads an underline.
constexpr Undo kUndo[] = {
    {kShowHeldOutputBytes, kNoFamily, &TerminalProfile::synchronized_output},  // what follows shown at once
    {"\x1b[?1049l", kWithAlternateScreen},
    {"\x1b(B\x1b)B\x0f", kEveryFamily},  // G0 and G1 ASCII, G0 shifted in
    {"\x1b[4l", kEveryFamily},           // replace, not insert
    {"\x1b[?6l", kEveryFamily},          // absolute cursor positions
    {"\x1b[r", kEveryFamily},            // scroll region the whole screen
    {"\x1b[?5l", kEveryFamily},          // screen not reversed
    {"\x1b[?1l", kEveryFamily},          // normal cursor keys (both forms are decoded anyway)
    {"\x1b>", kEveryFamily},             // numeric keypad: keypad Enter sends CR
    // One mode per sequence: some terminals (libvterm among them) act on the first parameter only.
    {"\x1b[?9l\x1b[?1000l\x1b[?1001l\x1b[?1002l\x1b[?1003l", kEveryFamily},  // mouse reports
    {"\x1b[?1005l\x1b[?1006l\x1b[?1015l\x1b[?1016l", kEveryFamily},          // their encodings
    {"\x1b[?2004l\x1b[?1004l", kEveryFamily},                                // bracketed paste, focus events
    {"\x1b[=0;1u", kNoFamily, &TerminalProfile::kitty_keyboard},             // kitty keyboard flags cleared
    {"\x1b[>4m", Bit(TerminalFamily::kXterm) | Bit(TerminalFamily::kTmux)},  // modifyOtherKeys off
    {"\x1b[0m", kEveryFamily},
    // Ours: the renderer writes the last column and moves explicitly, and a command expects wrapping.
    {"\x1b[?7h", kEveryFamily},
};

// xterm sends Alt+key as accented letters unless told to prefix Esc; saved and restored around us.
constexpr std::string_view kMetaSendsEscapeOn = "\x1b[?1036s\x1b[?1036h";
constexpr std::string_view kMetaSendsEscapeRestore = "\x1b[?1036r";
constexpr Families kMetaSendsEscape = kEveryFamily & ~Bit(TerminalFamily::kLinuxConsole);

bool SentTo(Families where, const TerminalProfile& profile) { return (where & Bit(profile.family)) != 0; }

bool SentTo(const Undo& undo, const TerminalProfile& profile) {
  return SentTo(undo.where, profile) || (undo.capability != nullptr && profile.*undo.capability);
}

constexpr char kHex[] = "0123456789abcdef";

void AppendHexByte(uint8_t value, std::string& out) {
  out += kHex[value >> 4];
  out += kHex[value & 15];
}

}  // namespace

Palette VgaPalette() {
  Palette palette{};
  for (const PcColour& colour : kPcColours) palette[colour.ansi] = {colour.red, colour.green, colour.blue};
  return palette;
}

// The short #rrggbb form, which every terminal that takes OSC 4 parses as X11 does.
std::string Osc4(const Palette& palette) {
  std::string out = "\x1b]4";
  for (std::size_t slot = 0; slot < palette.size(); ++slot) {
    out += ';';
    out += std::to_string(slot);
    out += ";#";
    AppendHexByte(palette[slot].red, out);
    AppendHexByte(palette[slot].green, out);
    AppendHexByte(palette[slot].blue, out);
  }
  out += '\a';
  return out;
}

namespace {

// The console's own form: exactly seven hex digits and no terminator per entry.
std::string LinuxPalette(const Palette& palette) {
  std::string out;
  for (std::size_t slot = 0; slot < palette.size(); ++slot) {
    out += "\x1b]P";
    out += kHex[slot];
    AppendHexByte(palette[slot].red, out);
    AppendHexByte(palette[slot].green, out);
    AppendHexByte(palette[slot].blue, out);
  }
  return out;
}

}  // namespace

std::string SetUpBytes(const TerminalProfile& profile, bool palette_set) {
  std::string out;
  for (const Undo& undo : kUndo) {
    if (SentTo(undo, profile)) out += undo.bytes;
  }
  if (SentTo(kMetaSendsEscape, profile)) out += kMetaSendsEscapeOn;
  if (palette_set) return out;
  switch (profile.palette) {
    case PaletteControl::kOsc4:
      out += Osc4(VgaPalette());
      break;
    case PaletteControl::kLinuxConsole:
      out += LinuxPalette(VgaPalette());
      break;
    case PaletteControl::kNone:
      break;
  }
  return out;
}

std::string ResetBytes(const TerminalProfile& profile, const std::optional<Palette>& own_palette) {
  // A frame cut off by a signal or a stall must not keep the terminal from showing what follows.
  std::string out = profile.synchronized_output ? std::string(kShowHeldOutputBytes) : std::string();
  out += "\x1b[0m";
  if (SentTo(kMetaSendsEscape, profile)) out += kMetaSendsEscapeRestore;
  switch (profile.palette) {
    case PaletteControl::kOsc4:
      out += "\x1b]104\a";
      break;
    case PaletteControl::kLinuxConsole:
      out += own_palette ? LinuxPalette(*own_palette) : std::string("\x1b]R");
      break;
    case PaletteControl::kNone:
      break;
  }
  out += ShowCursorBytes(profile);
  return out;
}

std::string_view HideCursorBytes(const TerminalProfile& profile) {
  return profile.linux_console() ? "\x1b[?25l\x1b[?1c" : "\x1b[?25l";
}

std::string_view ShowCursorBytes(const TerminalProfile& profile) {
  return profile.linux_console() ? "\x1b[?25h\x1b[?0c" : "\x1b[?25h";
}

}  // namespace console
