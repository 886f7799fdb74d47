// The message catalogue: every German text the console itself can print, by error key.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace console {

struct CatalogueEntry {
  uint16_t key;
  std::string_view text;  // code page 437 bytes
};

// Keys of the texts the report and the closing steps are built from.
inline constexpr uint16_t kCannotReportKey = 0x10FF;  // also the text of every number without an entry
inline constexpr uint16_t kKeyPromptKey = 0x8007;
inline constexpr uint16_t kInKey = 0x8008;
inline constexpr uint16_t kModuleKey = 0x800B;
inline constexpr uint16_t kAtAddressKey = 0x800C;
inline constexpr uint16_t kLowLevelPrefixKey = 0x9AFF;

// All entries, in ascending key order.
std::span<const CatalogueEntry> CatalogueEntries();

// The text of exactly this key, if the catalogue has it.
std::optional<std::string_view> CatalogueText(uint16_t key);

// The text to report for a key: a bare number (below 256) stands for 0x1000 + number, and a key
// without an entry gets the text of kCannotReportKey.
std::string_view MessageText(uint16_t key);

}  // namespace console
