// The code page 437 table: one glyph per code, the reverse lookup, and agreement with the checked table.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace tests {
namespace {

using console::kCp437ToUnicode;
using console::UnicodeToCp437;
using console::Utf16Of;
using console::Utf8Of;

// The tests below index the table up to 255, so a table of another size has to stop the build.
static_assert(kCp437ToUnicode.size() == 256);

TEST(Cp437Test, EveryCodeHasItsOwnGlyphExceptThatZeroDrawsAsBlank) {
  std::map<char32_t, int> first_code;
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = kCp437ToUnicode[code];
    // emplace keeps the earlier entry, so on a repeat it->second is the first code with that
    // glyph. The one repeat allowed is 32 after 0, both blank.
    const auto [it, inserted] = first_code.emplace(glyph, code);
    if (inserted) continue;
    EXPECT_TRUE(it->second == 0 && code == 32)
        << "codes " << it->second << " and " << code << " share U+" << std::hex << static_cast<uint32_t>(glyph);
  }
  // The loop would also pass if code 0 had some other unique glyph, so its blank is checked here.
  EXPECT_EQ(kCp437ToUnicode[0], U' ');
}

TEST(Cp437Test, NoCodeDrawsAsAControlCharacter) {
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = kCp437ToUnicode[code];
    // Rules out the C0 controls, DEL and the C1 controls. 0xA0 stays allowed because code 255 is
    // the no-break space.
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) << "code " << code;
  }
}

// Starts at 1 because code 0 shares its blank with 32, and the lookup of a space can return only
// one of them, 32.
TEST(Cp437Test, ReverseLookupAgreesForCodesOneTo255) {
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(UnicodeToCp437(kCp437ToUnicode[code]), std::optional<uint8_t>(code)) << "code " << code;
  }
}

TEST(Cp437Test, TypedCharacters) {
  const std::pair<char32_t, std::optional<uint8_t>> cases[] = {
      {U'A', 65},
      {U' ', 32},
      // Below 0x80 a character is its own code, the controls too; above, no C1 control has one.
      {U'\t', 9},
      {U'\x1B', 27},
      {U'\x7F', 127},
      {U'\x85', std::nullopt},
      {U'\x9B', std::nullopt},
      {U'\u00E4', 132},
      {U'\u00F6', 148},
      {U'\u00FC', 129},
      {U'\u00DF', 225},
      {U'\u00C4', 142},
      {U'\u2592', 177},
      {U'\u2554', 201},
      {U'\u00A0', 255},
      {U'\u2302', 127},
      {U'\u263A', 1},
      {U'\u03B2', 225},
      {U'\u25B6', 16},
      {U'\u20AC', std::nullopt},
      {U'\u00E3', std::nullopt},
      {U'\0', std::nullopt},
      {U'\u4E00', std::nullopt},
      {0x1F600, std::nullopt},
  };
  for (const auto& [typed, code] : cases) {
    EXPECT_EQ(UnicodeToCp437(typed), code) << "U+" << std::hex << static_cast<uint32_t>(typed);
  }
}

// Off the screen, for the system, a file or a pipe, the codes below 0x80 are ASCII, controls included.
TEST(Cp437Test, TextOffTheScreenKeepsItsLowCodesAsAscii) {
  struct Case {
    std::string text;
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"Gr\x81\xE1 \x84\r\n\t", "Gr\u00fc\u00df \u00e4\r\n\t", u"Gr\u00fc\u00df \u00e4\r\n\t"},
      {"\x8E\x99\x9A", "\u00c4\u00d6\u00dc", u"\u00c4\u00d6\u00dc"},
      {"\xC9\xCD\xBB\xFF", "\u2554\u2550\u2557\u00a0", u"\u2554\u2550\u2557\u00a0"},
      // What the screen draws as a smiling face, an arrow left and a house.
      {"\x01\x1B\x7F", "\x01\x1B\x7F", u"\x01\x1B\x7F"},
      {"", "", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8Of(c.text), c.utf8);
    EXPECT_EQ(Utf16Of(c.text), c.utf16);
  }
}

// The checked table in the tree (data/cp437.tsv, with where its rows come from); a missing or short
// file fails, so that the comparison can never be skipped.
TEST(Cp437Test, AgreesWithTheCheckedTable) {
  const std::string path = std::string(QUA_TEST_DATA_DIR) + "/cp437.tsv";
  std::ifstream file(path);
  ASSERT_TRUE(file) << "cannot read " << path;
  std::string line;
  int rows = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line.front() == '#') continue;
    SCOPED_TRACE(line);
    std::istringstream fields(line);
    int code = -1;
    std::string unicode;
    ASSERT_TRUE(fields >> code >> unicode);
    // Comparing with the number of rows read so far rejects gaps, repeats and swapped rows, and
    // stops a negative code before it is used as an index.
    ASSERT_EQ(code, rows) << "codes in order";
    ASSERT_LT(code, 256);
    ASSERT_EQ(unicode.substr(0, 2), "U+");
    EXPECT_EQ(static_cast<uint32_t>(kCp437ToUnicode[code]), std::stoul(unicode.substr(2), nullptr, 16));
    ++rows;
  }
  // Catches a file that ends early, which the checks inside the loop cannot notice.
  EXPECT_EQ(rows, 256);
}

}  // namespace
}  // namespace tests
