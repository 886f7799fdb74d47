// What the terminal in use can show, worked out once from TERM, COLORTERM and the locale's charset.
#pragma once

#include <string_view>

namespace console {

enum class ColourDepth { kAnsi16, kCube256, kTrueColour };
enum class GlyphSet { kUtf8, kAscii };

struct TerminalProfile {
  ColourDepth colours = ColourDepth::kAnsi16;
  GlyphSet glyphs = GlyphSet::kUtf8;
  bool linux_console = false;  // TERM=linux: no blink (it shows as a bright background), own cursor shape
};

TerminalProfile ProfileFor(std::string_view term, std::string_view colorterm, std::string_view charset);

}  // namespace console
