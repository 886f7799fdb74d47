// Stand-ins for the glyphs a console font lacks, checked with the maps of Debian's console fonts.
#include "console/vt/font_fallback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/utf8.h"
#include "console/vt/glyph_table.h"

namespace tests {
namespace {

using console::EncodeUtf8;
using console::GlyphsForFont;
using console::GlyphTable;
using console::kCp437ToUnicode;

// The fonts' own Unicode tables as the console reports them (tools/font_code_points.py).
const std::vector<char32_t> kDefault8x16 = {
#include "data/default8x16.codepoints"
};
// The preprocessor pastes the data file between the braces, so its contents must read as a list of
// initialisers.
const std::vector<char32_t> kLat15Fixed16 = {
#include "data/lat15_fixed16.codepoints"
};
const std::vector<char32_t> kUni2Fixed16 = {
#include "data/uni2_fixed16.codepoints"
};

// Without the cast a byte from 0x80 up could be negative where char is signed, and would pass as
// ASCII. An empty string is refused, so a code left without a glyph fails.
bool IsAscii(const std::string& glyph) { return glyph.size() == 1 && static_cast<unsigned char>(glyph[0]) < 0x80; }

// Every glyph the table draws must be one the font has, or plain ASCII.
void ExpectDrawable(const GlyphTable& glyphs, const std::vector<char32_t>& font) {
  // The glyph table holds UTF-8 strings, so the font's code points are encoded the same way before
  // they are compared.
  std::set<std::string> drawable;
  for (const char32_t code_point : font) drawable.insert(EncodeUtf8(code_point));
  for (int code = 0; code < 256; ++code) {
    EXPECT_TRUE(IsAscii(glyphs[code]) || drawable.count(glyphs[code])) << "code " << code << ": " << glyphs[code];
  }
}

bool Has(const std::vector<char32_t>& font, char32_t code_point) {
  return std::find(font.begin(), font.end(), code_point) != font.end();
}

// The font is taken by value, so the caller's list stays whole; the order of what remains is kept.
std::vector<char32_t> Without(std::vector<char32_t> font, const std::vector<char32_t>& removed) {
  std::erase_if(font, [&removed](char32_t code_point) { return Has(removed, code_point); });
  return font;
}

// The space is in here twice, for codes 0 and 32; Without removes both.
std::vector<char32_t> AllOwnGlyphs() { return {kCp437ToUnicode.begin(), kCp437ToUnicode.end()}; }

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// The code points are held by pointer, so the list must outlive the tests.
struct FontCase {
  const char* name;
  const std::vector<char32_t>* code_points;
  int missing;  // code page 437 glyphs of codes 1-255 the font lacks, counted from its table
};

class DebianFontTest : public testing::TestWithParam<FontCase> {};

TEST_P(DebianFontTest, EveryGlyphIsOneTheFontHasOrAscii) {
  ExpectDrawable(GlyphsForFont(*GetParam().code_points), *GetParam().code_points);
}

TEST_P(DebianFontTest, OnlyTheMissingGlyphsChange) {
  const std::vector<char32_t>& font = *GetParam().code_points;
  const GlyphTable glyphs = GlyphsForFont(font);
  const GlyphTable own = console::Utf8Glyphs();
  int changed = 0;
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    // Code 0 draws as a space. The loop takes it in while the missing count starts at code 1, so
    // the two agree only for fonts that have a space.
    if (Has(font, kCp437ToUnicode[code])) {
      EXPECT_EQ(glyphs[code], own[code]);
    } else {
      EXPECT_NE(glyphs[code], own[code]);
      ++changed;
    }
  }
  EXPECT_EQ(changed, GetParam().missing);
}

INSTANTIATE_TEST_SUITE_P(Fonts, DebianFontTest,
                         testing::Values(FontCase{"default8x16", &kDefault8x16, 0},
                                         FontCase{"Lat15_Fixed16", &kLat15Fixed16, 42},
                                         FontCase{"Uni2_Fixed16", &kUni2Fixed16, 26}),
                         [](const testing::TestParamInfo<FontCase>& font) { return std::string(font.param.name); });

TEST(FontFallbackTest, CompleteOrUnknownFontKeepsEveryGlyph) {
  EXPECT_EQ(GlyphsForFont(kDefault8x16), console::Utf8Glyphs());
  // An empty list means that the font's map is not known, not that the font has no glyphs, so
  // nothing is replaced.
  EXPECT_EQ(GlyphsForFont({}), console::Utf8Glyphs());
}

TEST(FontFallbackTest, AsciiOnlyFontGetsTheAsciiTable) {
  std::vector<char32_t> ascii;
  // Stops at 0x7E, as 0x7F is a control and not a printable character.
  for (char32_t code_point = 0x20; code_point < 0x7F; ++code_point) ascii.push_back(code_point);
  EXPECT_EQ(GlyphsForFont(ascii), console::AsciiGlyphs());
}

TEST(FontFallbackTest, Lat15StandIns) {
  struct Case {
    int code;
    const char* glyph;
    const char* why;
  };
  const Case cases[] = {
      {178, "\u2588", "dark shade as full block"},
      {220, "\u2588", "lower half block as full block"},
      {221, "\u2588", "left half block as full block"},
      {222, "\u2588", "right half block as full block"},
      {223, "\u2588", "upper half block as full block"},
      {127, "^", "house"},
      {16, "\u25B6", "right pointer under the name the font uses"},
      {17, "\u25C0", "left pointer under the name the font uses"},
      {15, "\u00A4", "sun as currency sign"},
      {28, "\u2514", "right angle as box corner"},
      {238, "\u2208", "epsilon as element-of"},
      {232, "\u00D8", "Phi as O with stroke"},
      {235, "\u00F0", "delta as eth"},
      {237, "\u00F8", "phi as o with stroke"},
      {249, "\u00B7", "bullet operator as middle dot"},
      {224, "a", "alpha: no look-alike in the font"},
      {1, "o", "smiling face: no look-alike in the font"},
      {251, "v", "square root: no look-alike in the font"},
  };
  const GlyphTable glyphs = GlyphsForFont(kLat15Fixed16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(glyphs[c.code], c.glyph);
  }
}

TEST(FontFallbackTest, Lat15DrawsTheMissingLowSymbolsAsAsciiUnlessItHasTheSameShape) {
  const std::set<int> shaped = {15, 16, 17, 28};  // see Lat15StandIns
  const GlyphTable glyphs = GlyphsForFont(kLat15Fixed16);
  for (int code = 1; code < 32; ++code) {
    if (Has(kLat15Fixed16, kCp437ToUnicode[code]) || shaped.count(code)) continue;
    EXPECT_TRUE(IsAscii(glyphs[code])) << "code " << code << ": " << glyphs[code];
  }
}

// A font's table that lists the controls as well changes nothing: they are no glyphs, and codes 1-31
// and 127 are never drawn as control bytes.
TEST(FontFallbackTest, ControlsInTheFontMapAreNoGlyphs) {
  // Starts at code 1, because code 0 shares its glyph with the space and removing that would
  // change code 32 too.
  std::vector<char32_t> low_glyphs(kCp437ToUnicode.begin() + 1, kCp437ToUnicode.begin() + 32);
  low_glyphs.push_back(kCp437ToUnicode[127]);
  std::vector<char32_t> font = Without(AllOwnGlyphs(), low_glyphs);
  // Taken before the controls are added, as the table to compare with. If U+0001 counted as the
  // glyph of code 1, the two would differ there.
  const GlyphTable without_controls = GlyphsForFont(font);
  for (char32_t control = 1; control < 0x20; ++control) font.push_back(control);
  font.push_back(0x7F);
  EXPECT_EQ(GlyphsForFont(font), without_controls);
}

TEST(FontFallbackTest, StandInsAreTriedInOrder) {
  struct Case {
    std::vector<char32_t> removed;
    int code;
    const char* glyph;
  };
  // Code 178 shows the whole chain: full block first, then the medium shade, and "#" once both are
  // gone. Code 220 goes from the full block straight to "#".
  const Case cases[] = {
      {{U'\u2593'}, 178, "\u2588"},
      {{U'\u2593', U'\u2588'}, 178, "\u2592"},
      {{U'\u2593', U'\u2588', U'\u2592'}, 178, "#"},
      {{U'\u2584', U'\u2588'}, 220, "#"},
      {{U'\u00A0'}, 255, " "},  // no-break space as a plain space
      {{U' '}, 0, " "},         // blanks stay blank even in a font without a space
      {{U' '}, 32, " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Each case starts again from the complete set, so nothing but its own removed glyphs is
    // missing.
    EXPECT_EQ(GlyphsForFont(Without(AllOwnGlyphs(), c.removed))[c.code], c.glyph);
  }
}

TEST(FontFallbackTest, AnyFontMapGivesDrawableGlyphs) {
  // Random fonts drawn from the code page's glyphs and every name a stand-in may use.
  std::vector<char32_t> pool = AllOwnGlyphs();
  for (const char32_t extra : {U'\u25B6', U'\u25C0', U'\u00A4', U'\u2208', U'\u2126', U'\u03B2', U'\u03BC', U'\u00D8',
                               U'\u00F0', U'\u00F8', U'\u212B'}) {
    pool.push_back(extra);
  }
  // The fixed seed gives the same fonts on each run with the same library, so a failing round can
  // be repeated.
  std::mt19937 random(7);
  std::bernoulli_distribution keep(0.5);
  for (int round = 0; round < 200; ++round) {
    std::vector<char32_t> font;
    for (const char32_t code_point : pool) {
      if (keep(random)) font.push_back(code_point);
    }
    SCOPED_TRACE(round);
    ExpectDrawable(GlyphsForFont(font), font);
  }
}

}  // namespace
}  // namespace tests
