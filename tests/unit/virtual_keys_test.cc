// Windows console key events to PC key strings: every extended key from virtual key and modifiers,
// characters in code page 437, and the keystrokes the PC drops.
#include "console/wincon/virtual_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tests {
namespace {

namespace vk = console::vk;
namespace key_state = console::key_state;
using console::ConsoleKeyEvent;
using console::KeyString;
using console::KeyStringForEvent;

// An extended key is a NUL followed by its code. Codes above 127, such as 132, may be negative as
// char, so reading one back needs a cast through unsigned char.
KeyString Ext(int scan) { return KeyString{'\0', static_cast<char>(scan)}; }
// The parentheses mean one copy of the character. With braces, the 1 would become a character of
// its own.
KeyString Ch(int code) { return KeyString(1, static_cast<char>(code)); }

constexpr uint32_t kShift = key_state::kShift;
constexpr uint32_t kCtrl = key_state::kLeftCtrl;
constexpr uint32_t kAlt = key_state::kLeftAlt;
// Windows reports AltGr as left Ctrl together with right Alt, so this state looks like two
// modifiers although it is used to type characters.
constexpr uint32_t kAltGr = key_state::kLeftCtrl | key_state::kRightAlt;

struct KeyCase {
  const char* name;
  ConsoleKeyEvent event;
  // Empty means that the event gives no key string at all, which differs from a string holding a
  // NUL.
  std::optional<KeyString> expected;
};

void CheckCases(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeyStringForEvent(c.event), c.expected);
  }
}

// A character of 0 stands for an event to which the console attached no character.
ConsoleKeyEvent Down(uint16_t virtual_key, uint32_t state = 0, char16_t character = 0) {
  return {true, virtual_key, state, character};
}

TEST(VirtualKeysTest, FunctionKeysWithEachModifierGiveTheBiosCodes) {
  for (int n = 0; n < 12; ++n) {
    SCOPED_TRACE(n + 1);
    const auto key = static_cast<uint16_t>(vk::kF1 + n);
    // F1-F10 59-68, Shift 84-93, Ctrl 94-103, Alt 104-113; F11/F12 133/134 and on in pairs.
    const bool low = n < 10;
    // n counts from 0, so F11 is n = 10. F10 with Alt gives 104 + 9 = 113, F11 alone 133 + 10 - 10
    // = 133, and F12 with Shift 135 + 11 - 10 = 136.
    EXPECT_EQ(KeyStringForEvent(Down(key)), Ext(low ? 59 + n : 133 + n - 10));
    EXPECT_EQ(KeyStringForEvent(Down(key, kShift)), Ext(low ? 84 + n : 135 + n - 10));
    // Uses the right-hand Ctrl, and the next check the right-hand Alt, so both sides must count as
    // the modifier. Right Alt without Ctrl is plain Alt, not AltGr.
    EXPECT_EQ(KeyStringForEvent(Down(key, key_state::kRightCtrl)), Ext(low ? 94 + n : 137 + n - 10));
    EXPECT_EQ(KeyStringForEvent(Down(key, key_state::kRightAlt)), Ext(low ? 104 + n : 139 + n - 10));
    // Shift and Ctrl together have no code; neither modifier may win over the other.
    EXPECT_EQ(KeyStringForEvent(Down(key, kShift | kCtrl)), std::nullopt);
  }
}

TEST(VirtualKeysTest, CursorBlockPlainAndWithCtrl) {
  // The codes follow no formula that covers both groups: Ctrl+Home is 119 but Ctrl+PgUp is 132.
  // Keys without a code for their modifier are dropped and do not fall back to the plain key, so
  // Shift+Up does not give 72.
  CheckCases({
      {"Home", Down(vk::kHome), Ext(71)},
      {"Up", Down(vk::kUp), Ext(72)},
      {"PgUp", Down(vk::kPrior), Ext(73)},
      {"Left", Down(vk::kLeft), Ext(75)},
      {"Right", Down(vk::kRight), Ext(77)},
      {"End", Down(vk::kEnd), Ext(79)},
      {"Down", Down(vk::kDown), Ext(80)},
      {"PgDn", Down(vk::kNext), Ext(81)},
      {"Ins", Down(vk::kInsert), Ext(82)},
      {"Del", Down(vk::kDelete), Ext(83)},
      {"Shift+Up has no code", Down(vk::kUp, kShift), std::nullopt},
      {"Ctrl+Left", Down(vk::kLeft, kCtrl), Ext(115)},
      {"Ctrl+Right", Down(vk::kRight, kCtrl), Ext(116)},
      {"Ctrl+End", Down(vk::kEnd, kCtrl), Ext(117)},
      {"Ctrl+PgDn", Down(vk::kNext, kCtrl), Ext(118)},
      {"Ctrl+Home", Down(vk::kHome, kCtrl), Ext(119)},
      {"Ctrl+PgUp", Down(vk::kPrior, kCtrl), Ext(132)},
      {"Ctrl+Up dropped", Down(vk::kUp, kCtrl), std::nullopt},
      {"Ctrl+Down dropped", Down(vk::kDown, kCtrl), std::nullopt},
      {"Alt+Del dropped", Down(vk::kDelete, kAlt), std::nullopt},
      {"Ctrl+PrtSc", Down(vk::kSnapshot, kCtrl), Ext(114)},
      {"PrtSc alone dropped", Down(vk::kSnapshot), std::nullopt},
  });
}

TEST(VirtualKeysTest, AltWithLettersDigitsMinusAndEqualsByTheKey) {
  const std::string_view letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
  std::set<int> codes;
  for (const char letter : letters) {
    SCOPED_TRACE(letter);
    // The console gives Alt+letter its character; the PC gives the key's code.
    const std::optional<KeyString> key =
        KeyStringForEvent(Down(static_cast<uint16_t>(letter), kAlt, static_cast<char16_t>(letter + 32)));
    ASSERT_TRUE(key.has_value());
    ASSERT_EQ(key->size(), 2u);
    EXPECT_EQ((*key)[0], '\0');
    codes.insert(static_cast<unsigned char>((*key)[1]));
  }
  // A set keeps equal codes once, so 26 entries mean that no two letters share a code. The next
  // two checks fix the lowest and highest, 16 for Q and 50 for M.
  EXPECT_EQ(codes.size(), letters.size());
  EXPECT_EQ(*codes.begin(), 16);
  EXPECT_EQ(*codes.rbegin(), 50);
  // The key decides, not the character: Alt+M comes without one and still gives 50, and
  // Alt+Shift+A gives the code of A. Keys that do have a character, such as Enter or the comma,
  // are dropped with Alt and do not pass that character on.
  CheckCases({
      {"Alt+Q", Down('Q', kAlt, u'q'), Ext(16)},
      {"Alt+M", Down('M', key_state::kRightAlt), Ext(50)},
      {"Alt+1", Down('1', kAlt, u'1'), Ext(120)},
      {"Alt+0", Down('0', kAlt, u'0'), Ext(129)},
      {"Alt+-", Down(vk::kOemMinus, kAlt, u'-'), Ext(130)},
      {"Alt+=", Down(vk::kOemPlus, kAlt, u'='), Ext(131)},
      {"Alt+Shift+A", Down('A', kAlt | kShift, u'A'), Ext(30)},
      {"Alt+Enter dropped", Down(vk::kReturn, kAlt, u'\r'), std::nullopt},
      {"Alt+Esc dropped", Down(vk::kEscape, kAlt), std::nullopt},
      {"Alt+Backspace dropped", Down(vk::kBack, kAlt, u'\b'), std::nullopt},
      {"Alt+Backspace as wine sends it, dropped", Down(vk::kBack, kCtrl | kAlt, u'\x7f'), std::nullopt},
      {"Alt+comma dropped", Down(0xBC, kAlt, u','), std::nullopt},
      {"Alt+Tab dropped", Down(vk::kTab, kAlt, u'\t'), std::nullopt},
  });
}

TEST(VirtualKeysTest, CharacterKeysAndControlKeys) {
  // Here the character usually decides, converted to code page 437: U+00E4 becomes 132, and the
  // euro sign, which the page lacks, gives nothing. Some keys go by modifier instead: Shift+Tab
  // carries the same character as Tab but gives extended code 15. AltGr+Q gives "@" when the
  // layout supplies it, and without a character it is dropped and not taken for Alt+Q.
  CheckCases({
      {"a", Down('A', 0, u'a'), Ch('a')},
      {"Shift+a", Down('A', kShift, u'A'), Ch('A')},
      {"Enter", Down(vk::kReturn, 0, u'\r'), Ch(13)},
      {"Ctrl+Enter", Down(vk::kReturn, kCtrl, u'\n'), Ch(10)},
      {"Esc with its character", Down(vk::kEscape, 0, u'\x1b'), Ch(27)},
      {"Esc without a character (wine)", Down(vk::kEscape), Ch(27)},
      {"Backspace", Down(vk::kBack, 0, u'\b'), Ch(8)},
      {"Ctrl+Backspace", Down(vk::kBack, kCtrl, u'\x7f'), Ch(127)},
      {"Tab", Down(vk::kTab, 0, u'\t'), Ch(9)},
      {"Shift+Tab", Down(vk::kTab, kShift, u'\t'), Ext(15)},
      {"Ctrl+Tab dropped", Down(vk::kTab, kCtrl, u'\t'), std::nullopt},
      {"Ctrl+A", Down('A', kCtrl, u'\x01'), Ch(1)},
      {"Ctrl+C", Down('C', kCtrl, u'\x03'), Ch(3)},
      {"Ctrl+Z", Down('Z', key_state::kRightCtrl, u'\x1a'), Ch(26)},
      {"Ctrl+2", Down('2', kCtrl), Ext(3)},
      {"Ctrl+1 dropped", Down('1', kCtrl), std::nullopt},
      {"Ctrl+6", Down('6', kCtrl, u'\x1e'), Ch(30)},
      {"Ctrl+-", Down(vk::kOemMinus, kCtrl, u'\x1f'), Ch(31)},
      {"German a umlaut", Down(0xDE, 0, u'\u00e4'), Ch(132)},
      {"sharp s", Down(0xDB, 0, u'\u00df'), Ch(225)},
      {"superscript two", Down('2', kAltGr, u'\u00b2'), Ch(253)},
      {"AltGr+Q on a German layout", Down('Q', kAltGr, u'@'), Ch('@')},
      {"AltGr without a character dropped", Down('Q', kAltGr), std::nullopt},
      {"euro sign has no code", Down('E', kAltGr, u'\u20ac'), std::nullopt},
      {"keypad 5 without Num Lock dropped", Down(0x0C), std::nullopt},
      {"Shift alone dropped", Down(0x10, kShift), std::nullopt},
      {"Ctrl alone dropped", Down(0x11, kCtrl), std::nullopt},
  });
}

TEST(VirtualKeysTest, ReleasesGiveNothingExceptAnAltComposition) {
  // A character in a release event is not enough, as the released "a" shows. Only the release of
  // Alt delivers one, because the console sends a character typed as digits with Alt held at that
  // moment. It goes through the same conversion, so U+263A becomes code 1.
  CheckCases({
      {"a released", {false, 'A', 0, u'a'}, std::nullopt},
      {"Up released", {false, vk::kUp, 0, 0}, std::nullopt},
      {"Alt released after nothing", {false, vk::kMenu, 0, 0}, std::nullopt},
      {"Alt+0228 composed", {false, vk::kMenu, 0, u'\u00e4'}, Ch(132)},
      {"Alt+1 composed to a smiley", {false, vk::kMenu, 0, u'\u263a'}, Ch(1)},
  });
}

}  // namespace
}  // namespace tests
