// The message catalogue: its shape, its exact bytes where a slip is easy, and the lookup fallback.
#include "console/message_catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <string_view>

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

// Texts with umlauts, sharp s, line breaks and blanks at the edges, where a wrong byte hides best.
TEST(MessageCatalogueTest, TextsAreExactCodePage437Bytes) {
  struct Case {
    uint16_t key;
    std::string_view text;
  };
  // clang-format off
  const Case cases[] = {
      {0x1004, "Au\xE1" "erhalb von DATA"},
      {0x1006, "\x9A" "berlauf"},
      {0x1035, "Datei nicht gefunden"},
      {0x1037, "Datei bereits ge\x94" "ffnet"},
      {0x1044, "Ger\x84" "t nicht verf\x81" "gbar"},
      {0x104B, "Pfad-/Datei-Zugriffsfehler"},
      {0x10FF, "Fehler kann nicht ausgegeben werden"},
      {0x8001, "Bytes frei\r"},
      {0x8007, "Beliebige Taste zum Fortsetzen dr\x81" "cken"},
      {0x8008, " in "},
      {0x800B, "Modul "},
      {0x800C, " an Adresse "},
      {0x9400, "Keine Zeilennummer in "},
      {0x9800, "DOS 2.10 oder h\x94" "here Version erforderlich"},
      {0x9A00, "R6000\r\n- Stapel\x81" "berlauf\r\n"},
      {0x9A08, "R6008\r\n- Nicht gen\x81" "gend Speicher f\x81" "r Argumente\r\n"},
      {0x9AFF, "\r\nLaufzeitfehler "},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << c.key);
    EXPECT_EQ(CatalogueText(c.key), c.text);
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
