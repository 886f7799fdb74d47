// The message catalogue: its shape, German text in code page 437, a text for every key in use, and the
// lookup fallback.
#include "console/message_catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/run_error.h"

namespace tests {
namespace {

using console::CatalogueEntries;
using console::CatalogueText;
using console::MessageText;

// The order of the keys is checked where the table is built (a static_assert); what can go wrong
// at run time is the lookup, so every entry must be found by its own key and give its own text.
TEST(MessageCatalogueTest, EveryEntryIsFoundByItsKeyAndTheGroupsHoldTheirCounts) {
  std::map<int, int> per_group;
  for (const auto& entry : CatalogueEntries()) {
    EXPECT_EQ(CatalogueText(entry.key), entry.text) << "key 0x" << std::hex << entry.key;
    ++per_group[entry.key >> 8];
    EXPECT_FALSE(entry.text.empty()) << std::hex << entry.key;
    EXPECT_EQ(entry.text.find('\0'), std::string_view::npos) << std::hex << entry.key;
  }
  // 74 entries in all.
  const std::map<int, int> expected = {{0x10, 44}, {0x80, 10}, {0x90, 4}, {0x94, 1}, {0x98, 5}, {0x9A, 10}};
  EXPECT_EQ(per_group, expected);
}

// German text in code page 437: a text typed in UTF-8 or Latin-1 shows as box pieces and accented
// capitals on the console, so every byte above 127 must be one of the German letters; controls are
// the line breaks alone.
TEST(MessageCatalogueTest, TextsAreGermanInCodePage437) {
  constexpr std::u32string_view kGermanLetters = U"\u00E4\u00F6\u00FC\u00C4\u00D6\u00DC\u00DF";
  for (const auto& entry : CatalogueEntries()) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << entry.key);
    for (const char c : entry.text) {
      const auto code = static_cast<uint8_t>(c);
      if (code >= 0x80) {
        EXPECT_NE(kGermanLetters.find(console::kCp437ToUnicode[code]), std::u32string_view::npos)
            << "byte 0x" << std::hex << int{code};
      } else {
        EXPECT_TRUE((code >= 0x20 && code < 0x7F) || code == '\r' || code == '\n')
            << "byte 0x" << std::hex << int{code};
      }
    }
  }
}

// A text copied to the wrong key would go unseen by the lookup; only these keys share a text on purpose.
TEST(MessageCatalogueTest, NoTwoKeysShareATextUnlessMeantTo) {
  const std::set<std::pair<uint16_t, uint16_t>> meant = {
      {0x1007, console::kStartupOutOfMemoryKey},  // out of memory, while running and at the start
  };
  std::map<std::string_view, uint16_t> first_with;
  for (const auto& entry : CatalogueEntries()) {
    const auto [earlier, fresh] = first_with.emplace(entry.text, entry.key);
    if (fresh) continue;
    EXPECT_TRUE(meant.contains({earlier->second, entry.key}))
        << std::hex << "0x" << earlier->second << " and 0x" << entry.key << ": " << entry.text;
  }
}

// Every key the programs raise or build a report from has its own text, never the fallback's.
TEST(MessageCatalogueTest, EveryKeyTheProgramsUseHasItsText) {
  using console::ErrorNumber;
  constexpr ErrorNumber kRaised[] = {
      ErrorNumber::kIllegalFunctionCall, ErrorNumber::kOutOfMemory,         ErrorNumber::kOutOfStringSpace,
      ErrorNumber::kInternalError,       ErrorNumber::kDeviceIoError,       ErrorNumber::kFileNotFound,
      ErrorNumber::kInputPastEnd,        ErrorNumber::kPermissionDenied,    ErrorNumber::kDiskNotReady,
      ErrorNumber::kMediaError,          ErrorNumber::kPathFileAccessError, ErrorNumber::kPathNotFound,
  };
  std::vector<uint16_t> keys = {console::kCannotReportKey,  console::kKeyPromptKey,         console::kInKey,
                                console::kModuleKey,        console::kAtAddressKey,         console::kLowLevelPrefixKey,
                                console::kStackOverflowKey, console::kStartupOutOfMemoryKey};
  for (const ErrorNumber number : kRaised) keys.push_back(console::kNumberedGroup + static_cast<uint16_t>(number));
  for (const uint16_t key : keys) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << key);
    ASSERT_TRUE(CatalogueText(key).has_value());
    EXPECT_FALSE(CatalogueText(key)->empty());
    if (key != console::kCannotReportKey) {
      EXPECT_NE(MessageText(key), MessageText(console::kCannotReportKey));
    }
  }
}

TEST(MessageCatalogueTest, EveryLowLevelTextIsCodeLineAndDashLine) {
  for (const auto& entry : CatalogueEntries()) {
    if (entry.key >> 8 != 0x9A || entry.key == console::kLowLevelPrefixKey) continue;
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << entry.key);
    ASSERT_GE(entry.text.size(), 11u);
    EXPECT_EQ(entry.text.substr(0, 9),
              "R60" + std::to_string((entry.key & 0xFF) / 10) + std::to_string((entry.key & 0xFF) % 10) + "\r\n- ");
    EXPECT_EQ(entry.text.substr(entry.text.size() - 2), "\r\n");
    EXPECT_EQ(entry.text.find("\r\n", 9), entry.text.size() - 2);
  }
}

TEST(MessageCatalogueTest, LookupIsExactByKey) {
  EXPECT_EQ(CatalogueText(0x1001), std::nullopt);
  EXPECT_EQ(CatalogueText(0x100F), std::nullopt);
  EXPECT_EQ(CatalogueText(0x35), std::nullopt);  // bare numbers are MessageText's business
  EXPECT_EQ(CatalogueText(0x9A01), std::nullopt);
  EXPECT_EQ(CatalogueText(0xFFFF), std::nullopt);
}

TEST(MessageCatalogueTest, MessageTextTakesBareNumbersAndFallsBack) {
  const std::string_view cannot_report = "Fehler kann nicht ausgegeben werden";
  struct Case {
    uint16_t key;
    std::string_view text;
  };
  const Case cases[] = {
      {53, "Datei nicht gefunden"},
      {0x1035, "Datei nicht gefunden"},
      {15, cannot_report},  // a number without an entry
      {0x100F, cannot_report},
      {255, cannot_report},  // its own entry, with the same text
      {0, cannot_report},
      {0x7777, cannot_report},  // no group at all
      {0x9A01, cannot_report},  // a low-level code without a text
      {0x9006, "STOP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << c.key);
    EXPECT_EQ(MessageText(c.key), c.text);
  }
  EXPECT_EQ(CatalogueText(0x10FF), cannot_report);
}

}  // namespace
}  // namespace tests
