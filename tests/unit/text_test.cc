// Making texts: CharText, RepeatChar, Spaces and Join, their ranges and the 32767-byte limit.
#include "console/text.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/unit/raised_key.h"

namespace tests {
namespace {

using console::Text;

// Runs a table of text-making calls and checks that each gives the listed text or raises the
// expected error. A row holds a callable instead of a finished text, so the call happens inside
// RaisedKey, where a raised error comes back as a key to compare. The loop then compares either
// the text or the key, depending on whether the row expects a text.
struct TextCase {
  const char* name;
  std::function<Text()> make;
  std::optional<Text> expected;  // nothing: error 5
};

TEST(TextTest, MakesTextsOrRaisesErrorFive) {
  const Text longest(32767, 'x');
  // RepeatChar keeps only the low byte of its code: 433 - 256 = 177, which is 0xB1, and -1 becomes
  // 0xFF. CharText refuses codes outside 0 to 255 instead, so 256 and -1 raise there. The Join
  // rows meet the limit exactly with 16384 + 16383 = 32767 and pass it by one with 16384 + 16384.
  const TextCase cases[] = {
      {"CharText 65", [] { return console::CharText(65); }, Text("A")},
      {"CharText 0", [] { return console::CharText(0); }, Text(1, '\0')},
      {"CharText 255 is the no-break space", [] { return console::CharText(255); }, Text("\xFF")},
      {"CharText 256", [] { return console::CharText(256); }, std::nullopt},
      {"CharText -1", [] { return console::CharText(-1); }, std::nullopt},
      {"CharText 32767", [] { return console::CharText(32767); }, std::nullopt},
      {"CharText -32768", [] { return console::CharText(-32768); }, std::nullopt},
      {"RepeatChar 3 x 433 uses the low eight bits", [] { return console::RepeatChar(3, 433); }, Text("\xB1\xB1\xB1")},
      {"RepeatChar 2 x -1", [] { return console::RepeatChar(2, -1); }, Text("\xFF\xFF")},
      {"RepeatChar 2 x 256", [] { return console::RepeatChar(2, 256); }, Text(2, '\0')},
      {"RepeatChar 0 is empty", [] { return console::RepeatChar(0, 65); }, Text()},
      {"RepeatChar 32767", [] { return console::RepeatChar(32767, 'x'); }, longest},
      {"RepeatChar -1", [] { return console::RepeatChar(-1, 65); }, std::nullopt},
      {"RepeatChar -32768", [] { return console::RepeatChar(-32768, 65); }, std::nullopt},
      {"RepeatChar 32768", [] { return console::RepeatChar(32768, 65); }, std::nullopt},
      {"Spaces 4", [] { return console::Spaces(4); }, Text("    ")},
      {"Spaces 0 is empty", [] { return console::Spaces(0); }, Text()},
      {"Spaces 32767", [] { return console::Spaces(32767); }, Text(32767, ' ')},
      {"Spaces -1", [] { return console::Spaces(-1); }, std::nullopt},
      {"Spaces 32768", [] { return console::Spaces(32768); }, std::nullopt},
      {"Join",
       [] {
         // The literal is split because a hex escape takes in every hex digit after it, so "\x84c"
         // would read as one oversized number.
         return console::Join("ab",
                              "\x84"
                              "c");
       },
       Text("ab\x84"
            "c")},
      {"Join up to the limit", [&] { return console::Join(Text(16384, 'x'), Text(16383, 'x')); }, longest},
      {"Join of the longest and the empty", [&] { return console::Join(longest, ""); }, longest},
      {"Join one past the limit", [&] { return console::Join(longest, "x"); }, std::nullopt},
      {"Join of two halves past the limit", [] { return console::Join(Text(16384, 'x'), Text(16384, 'x')); },
       std::nullopt},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Stays empty when the call raises, because the assignment inside the lambda is then never
    // reached.
    std::optional<Text> made;
    const std::optional<uint16_t> key = RaisedKey([&] { made = c.make(); });
    if (c.expected) {
      EXPECT_EQ(key, std::nullopt);
      EXPECT_EQ(made, c.expected);
    } else {
      EXPECT_EQ(key, kIllegalFunctionCallKey);
    }
  }
}

}  // namespace
}  // namespace tests
