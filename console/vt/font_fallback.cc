// Stand-ins for the code page 437 glyphs a console font lacks, chosen from what the font maps.
#include "console/vt/font_fallback.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "console/utf8.h"

namespace console {

namespace {

struct LookAlikes {
  char32_t code_point;
  std::u32string_view candidates;  // best first
};

// Different glyphs close enough to stand in on screen (never used for typed input). Debian's
// Lat15 and Uni2 fonts lack the shade and half blocks that fill the menu's background.
constexpr LookAlikes kLookAlikes[] = {
    {U'\u2593', U"\u2588\u2592"},  // dark shade: full block, else medium shade
    {U'\u2584', U"\u2588"},        // lower half block: full block
    {U'\u2580', U"\u2588"},        // upper half block: full block
    {U'\u258C', U"\u2588"},        // left half block: full block
    {U'\u2590', U"\u2588"},        // right half block: full block
    {U'\u221F', U"\u2514"},        // right angle: light up-and-right corner
    {U'\u2219', U"\u00B7"},        // bullet operator: middle dot
    // The kernel's cp437.uni draws these Latin-1 characters with the code page 437 cell.
    {U'\u263C', U"\u00A4"},  // sun with rays: currency sign
    {U'\u03A6', U"\u00D8"},  // capital phi: O with stroke
    {U'\u03B4', U"\u00F0"},  // small delta: eth
    {U'\u03C6', U"\u00F8"},  // small phi: o with stroke
};

std::u32string_view LookAlikesOf(char32_t code_point) {
  for (const LookAlikes& entry : kLookAlikes) {
    if (entry.code_point == code_point) return entry.candidates;
  }
  return {};
}

}  // namespace

GlyphTable GlyphsForFont(const std::vector<char32_t>& font_code_points) {
  GlyphTable glyphs = Utf8Glyphs();
  if (font_code_points.empty()) return glyphs;
  std::vector<char32_t> font = font_code_points;
  std::sort(font.begin(), font.end());
  const auto has = [&font](char32_t code_point) { return std::binary_search(font.begin(), font.end(), code_point); };

  // Other names of a code's own glyph that the font maps instead, such as U+25B6 for code 16.
  std::array<std::optional<char32_t>, 256> same_glyph{};
  for (const char32_t code_point : font) {
    // ASCII has no other names: its glyphs are their own code points, and a control is no glyph.
    if (code_point < 0x80) continue;
    const std::optional<uint8_t> code = UnicodeToCp437(code_point);
    if (code && !same_glyph[*code]) same_glyph[*code] = code_point;
  }

  for (int code = 0; code < 256; ++code) {
    if (has(kCp437ToUnicode[code])) continue;
    if (same_glyph[code]) {
      glyphs[code] = EncodeUtf8(*same_glyph[code]);
      continue;
    }
    const std::u32string_view candidates = LookAlikesOf(kCp437ToUnicode[code]);
    const auto found = std::find_if(candidates.begin(), candidates.end(), has);
    glyphs[code] =
        found != candidates.end() ? EncodeUtf8(*found) : std::string(1, AsciiStandIn(static_cast<uint8_t>(code)));
  }
  return glyphs;
}

}  // namespace console
