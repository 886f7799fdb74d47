// The bytes that draw each code page 437 code on the terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace console {

using GlyphTable = std::array<std::string, 256>;

// Every code as its code page 437 glyph in UTF-8.
GlyphTable Utf8Glyphs();
// Plain ASCII look-alikes, for terminals whose charset has no box lines (+ - | and # for the shades).
GlyphTable AsciiGlyphs();
// For an ISO-8859-1 terminal: what Latin-1 has (the umlauts, ß, £, ½ ...) as its one byte, the rest
// as the ASCII look-alikes.
GlyphTable Latin1Glyphs();
// The ASCII look-alike of one code.
char AsciiStandIn(uint8_t code);

}  // namespace console
