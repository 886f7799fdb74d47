// Code page 437 text as Unicode, and from a typed or stored Unicode character back to its code.
#include "console/cp437.h"

#include <algorithm>
#include <vector>

#include "console/utf8.h"

namespace console {

namespace {

char32_t UnicodeOf(char code) {
  const auto byte = static_cast<unsigned char>(code);
  return byte < 0x80 ? byte : kCp437ToUnicode[byte];
}

struct ReverseEntry {
  char32_t code_point;
  uint8_t code;
};

// The codes whose glyphs lie outside ASCII, sorted by glyph, for the reverse lookup.
std::vector<ReverseEntry> BuildReverse() {
  std::vector<ReverseEntry> table;
  for (int code = 0; code < 256; ++code) {
    if (kCp437ToUnicode[code] >= 0x80) table.push_back({kCp437ToUnicode[code], static_cast<uint8_t>(code)});
  }
  std::ranges::sort(table, {}, &ReverseEntry::code_point);
  return table;
}

// Glyphs that look the same as a code page 437 glyph and that keyboards or fonts may send instead.
constexpr std::array<ReverseEntry, 7> kAlternates = {{
    {U'\u03B2', 225},  // Greek beta, drawn as the sharp s
    {U'\u03BC', 230},  // Greek mu, drawn as the micro sign
    {U'\u2126', 234},  // ohm sign, drawn as omega
    {U'\u2208', 238},  // element of, drawn as epsilon
    {U'\u25B6', 16},   // right-pointing triangle
    {U'\u25C0', 17},   // left-pointing triangle
    {U'\u212B', 143},  // angstrom sign, drawn as A with ring
}};

}  // namespace

std::string Utf8Of(std::string_view text) {
  std::string utf8;
  for (const char code : text) utf8 += EncodeUtf8(UnicodeOf(code));
  return utf8;
}

std::u16string Utf16Of(std::string_view text) {
  std::u16string utf16;
  utf16.reserve(text.size());
  // Every code page 437 glyph lies in the Basic Multilingual Plane: one UTF-16 unit.
  for (const char code : text) utf16 += static_cast<char16_t>(UnicodeOf(code));
  return utf16;
}

std::optional<uint8_t> UnicodeToCp437(char32_t code_point) {
  if (code_point == 0) return std::nullopt;
  if (code_point < 0x80) return static_cast<uint8_t>(code_point);
  static const std::vector<ReverseEntry> reverse = BuildReverse();
  auto it = std::lower_bound(reverse.begin(), reverse.end(), code_point,
                             [](const ReverseEntry& e, char32_t cp) { return e.code_point < cp; });
  if (it != reverse.end() && it->code_point == code_point) return it->code;
  for (const ReverseEntry& alternate : kAlternates) {
    if (alternate.code_point == code_point) return alternate.code;
  }
  return std::nullopt;
}

}  // namespace console
