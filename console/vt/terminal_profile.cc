// Choosing colours, glyphs and control sequences for the terminal, so that the screen shows the PC's
// colours, not a theme, and nothing is sent that the terminal would misread.
#include "console/vt/terminal_profile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace console {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

bool IsUtf8(std::string_view charset) {
  const std::string name = Lower(charset);
  return name == "utf-8" || name == "utf8";
}

// The C locale's charset: the terminal's own encoding is unknown, and UTF-8 is the likely one.
bool IsPlainAscii(std::string_view charset) {
  return charset.empty() || charset == "ANSI_X3.4-1968" || Lower(charset) == "ascii" || Lower(charset) == "us-ascii";
}

// Latin-1 has the umlauts and a few more of code page 437's characters, at their own byte.
bool IsLatin1(std::string_view charset) { return Lower(charset) == "iso-8859-1"; }

// What TERM names: the family, the dialect its keys are read in, and which characters it repeats (REP).
// tmux repeats only ASCII characters (a repeated box glyph comes out once); urxvt, GNU screen and the
// Linux console do not know the sequence. st and mlterm repeat any character but are xterm-like only in
// part, so they keep the other terminals' family.
struct FamilyName {
  std::string_view term_prefix;
  TerminalFamily family;
  KeyDialect keys;
  Repeats repeats;
};

// First match wins, so the longer names come before their prefixes.
constexpr std::array<FamilyName, 11> kFamilyNames = {{
    {"linux", TerminalFamily::kLinuxConsole, KeyDialect::kLinux, Repeats::kNone},
    {"xterm-kitty", TerminalFamily::kKitty, KeyDialect::kXterm, Repeats::kAll},
    {"foot", TerminalFamily::kKitty, KeyDialect::kXterm, Repeats::kAll},
    {"alacritty", TerminalFamily::kKitty, KeyDialect::kXterm, Repeats::kAll},
    {"xterm", TerminalFamily::kXterm, KeyDialect::kXterm, Repeats::kAll},
    {"vte", TerminalFamily::kXterm, KeyDialect::kXterm, Repeats::kAll},
    {"rxvt", TerminalFamily::kRxvt, KeyDialect::kRxvt, Repeats::kNone},
    {"tmux", TerminalFamily::kTmux, KeyDialect::kXterm, Repeats::kAsciiOnly},
    {"screen", TerminalFamily::kScreen, KeyDialect::kScreen, Repeats::kNone},
    {"st-", TerminalFamily::kOther, KeyDialect::kXterm, Repeats::kAll},
    {"mlterm", TerminalFamily::kOther, KeyDialect::kXterm, Repeats::kAll},
}};

constexpr FamilyName kOtherFamily{"", TerminalFamily::kOther, KeyDialect::kXterm, Repeats::kNone};

FamilyName NamedBy(std::string_view term, bool inside_tmux) {
  for (FamilyName name : kFamilyNames) {
    if (!term.starts_with(name.term_prefix)) continue;
    // tmux calls itself "screen" unless configured otherwise; its keys stay those that TERM names.
    if (name.family == TerminalFamily::kScreen && inside_tmux) {
      name.family = TerminalFamily::kTmux;
      name.repeats = Repeats::kAsciiOnly;
    }
    return name;
  }
  return kOtherFamily;
}

// Only where TERM names 16 colours does the palette decide what the PC colours look like. tmux keeps its
// own palette per pane and screen ignores it; the console's sequence is an unterminated OSC elsewhere.
PaletteControl PaletteFor(TerminalFamily family, ColourDepth colours, bool virtual_console) {
  if (colours != ColourDepth::kAnsi16) return PaletteControl::kNone;
  switch (family) {
    case TerminalFamily::kLinuxConsole:
      return virtual_console ? PaletteControl::kLinuxConsole : PaletteControl::kNone;
    case TerminalFamily::kXterm:
    case TerminalFamily::kKitty:
    case TerminalFamily::kRxvt:
      return PaletteControl::kOsc4;
    default:
      return PaletteControl::kNone;
  }
}

}  // namespace

TerminalProfile ProfileFor(const TerminalEnvironment& environment) {
  TerminalProfile profile;
  const FamilyName named = NamedBy(environment.term, environment.inside_tmux);
  profile.family = named.family;
  profile.keys = named.keys;
  // tmux and screen turn 24-bit colour into their own guesses unless told the outer terminal has it.
  const bool multiplexer = profile.family == TerminalFamily::kTmux || profile.family == TerminalFamily::kScreen;
  // The console quantises 256-colour and 24-bit values (brown becomes red).
  if (profile.linux_console()) {
    profile.colours = ColourDepth::kAnsi16;
  } else if ((environment.colorterm == "truecolor" || environment.colorterm == "24bit") && !multiplexer) {
    profile.colours = ColourDepth::kTrueColour;
  } else if (environment.term.find("256color") != std::string_view::npos) {
    profile.colours = ColourDepth::kCube256;
  }
  if (IsUtf8(environment.charset) || IsPlainAscii(environment.charset)) {
    profile.glyphs = GlyphSet::kUtf8;
  } else if (IsLatin1(environment.charset)) {
    profile.glyphs = GlyphSet::kLatin1;
  } else {
    profile.glyphs = GlyphSet::kAscii;
  }
  profile.palette = PaletteFor(profile.family, profile.colours, environment.virtual_console);
  profile.repeats = named.repeats;
  profile.kitty_keyboard = profile.family == TerminalFamily::kKitty;
  // Only the Linux console is known to erase in the current background. GNU screen erases in the default
  // colours unless configured otherwise, also where TERM inside it names an xterm; blanks written out
  // (repeated where that works) are right everywhere.
  profile.erases_in_colour = profile.linux_console();
  return profile;
}

}  // namespace console
