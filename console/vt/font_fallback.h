// Glyphs for a console font that lacks some code page 437 characters: each gets the closest it has.
#pragma once

#include <vector>

#include "console/vt/glyph_table.h"

namespace console {

// Every code's UTF-8 glyph if the font maps it; otherwise another name of the same glyph, a
// look-alike or, last, the ASCII stand-in, whichever the font has first. An empty map means the
// font is not known, and every code keeps its own glyph.
GlyphTable GlyphsForFont(const std::vector<char32_t>& font_code_points);

}  // namespace console
