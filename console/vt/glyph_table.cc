// Glyph tables: UTF-8 for terminals that have it, ASCII look-alikes for the rest.
#include "console/vt/glyph_table.h"

#include <string_view>

#include "console/cp437.h"
#include "console/utf8.h"

namespace console {

namespace {

// Look-alikes by code: the PC symbols of codes 0-31 and the upper half; 32-126 stand for themselves.
constexpr std::string_view kLowStandIns = " oo****.ooomfdd*><|!PS_|^v><L-^v";
constexpr std::string_view kHighStandIns =
    "CueaaaaceeeiiiAA"   // 128-143
    "EaAooouuyOUcLYPf"   // 144-159
    "aiounNao?--//!<>"   // 160-175
    "###|++++++|+++++"   // 176-191: shades, then box lines
    "++++-++++++++-++"   // 192-207
    "+++++++++++#####"   // 208-223: box lines, then blocks
    "asGpSsutFOOd8fen"   // 224-239
    "=+><()/~o..vn2# ";  // 240-255
static_assert(kLowStandIns.size() == 32 && kHighStandIns.size() == 128);

}  // namespace

char AsciiStandIn(uint8_t code) {
  if (code < 32) return kLowStandIns[code];
  if (code == 127) return '^';
  if (code < 128) return static_cast<char>(code);
  return kHighStandIns[code - 128];
}

GlyphTable Utf8Glyphs() {
  GlyphTable table;
  for (int code = 0; code < 256; ++code) table[code] = EncodeUtf8(kCp437ToUnicode[code]);
  return table;
}

GlyphTable AsciiGlyphs() {
  GlyphTable table;
  for (int code = 0; code < 256; ++code) table[code] = std::string(1, AsciiStandIn(static_cast<uint8_t>(code)));
  return table;
}

GlyphTable Latin1Glyphs() {
  // Latin-1's printable characters beyond ASCII: U+00A0 to U+00FF, each its own byte.
  constexpr char32_t kFirstLatin1 = 0xA0;
  constexpr char32_t kLastLatin1 = 0xFF;
  GlyphTable table = AsciiGlyphs();
  for (int code = 128; code < 256; ++code) {
    const char32_t shown = kCp437ToUnicode[code];
    if (shown >= kFirstLatin1 && shown <= kLastLatin1) table[code] = std::string(1, static_cast<char>(shown));
  }
  return table;
}

}  // namespace console
