// Choosing colours and glyphs for the terminal, so that the screen shows the PC's colours, not a theme.
#include "console/terminal_profile.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace console {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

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

}  // namespace

TerminalProfile ProfileFor(std::string_view term, std::string_view colorterm, std::string_view charset) {
  TerminalProfile profile;
  profile.linux_console = StartsWith(term, "linux");
  // tmux and screen turn 24-bit colour into their own guesses unless told the outer terminal has it.
  const bool multiplexer = StartsWith(term, "screen") || StartsWith(term, "tmux");
  // The console quantises 256-colour and 24-bit values (brown becomes red); its palette already is VGA.
  if (profile.linux_console) {
    profile.colours = ColourDepth::kAnsi16;
  } else if ((colorterm == "truecolor" || colorterm == "24bit") && !multiplexer) {
    profile.colours = ColourDepth::kTrueColour;
  } else if (term.find("256color") != std::string_view::npos) {
    profile.colours = ColourDepth::kCube256;
  }
  profile.glyphs = IsUtf8(charset) || IsPlainAscii(charset) ? GlyphSet::kUtf8 : GlyphSet::kAscii;
  return profile;
}

}  // namespace console
