// UTF-8: code points to bytes and back.
#include "console/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace console {

namespace {

// The lead bytes of the forms longer than one byte, and the range of the byte after each: narrower
// where the form would be overlong, a surrogate or above U+10FFFF.
struct Utf8Lead {
  uint8_t first;
  uint8_t last;
  std::size_t length;
  uint8_t second_min;
  uint8_t second_max;
};

// Lead bytes in no row, 0x80 to 0xC1 and 0xF5 to 0xFF, can't start a character, and DecodeUtf8
// calls them invalid. The rows don't overlap, so the first match is the only one.
constexpr std::array kUtf8Leads = std::to_array<Utf8Lead>({
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},
});

constexpr uint8_t kContinuationMin = 0x80;
constexpr uint8_t kContinuationMax = 0xBF;

}  // namespace

// The size of the value picks the form, and the low bits go out six to a byte, highest first.
// U+2588 takes three bytes: 0xE2, 0x96, 0x88.
std::string EncodeUtf8(char32_t code_point) {
  std::string out;
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return out;
}

DecodedUtf8 DecodeUtf8(std::string_view bytes) {
  if (bytes.empty()) return {Utf8Status::kIncomplete};
  const auto lead_byte = static_cast<uint8_t>(bytes[0]);
  if (lead_byte < 0x80) return {Utf8Status::kCharacter, lead_byte, 1};
  const auto* const lead = std::ranges::find_if(
      kUtf8Leads, [lead_byte](const Utf8Lead& row) { return lead_byte >= row.first && lead_byte <= row.last; });
  if (lead == kUtf8Leads.end()) return {Utf8Status::kInvalid};
  // The mask strips the length marker from the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
  // for four.
  char32_t code_point = lead_byte & (0x7F >> lead->length);
  for (std::size_t i = 1; i < lead->length; ++i) {
    // The end is tested one byte at a time, after the earlier bytes have passed, so a wrong byte
    // is reported at once instead of waiting for more input: 0xE2 0x41 is invalid, 0xE2 0x96
    // incomplete.
    if (i >= bytes.size()) return {Utf8Status::kIncomplete};
    const auto byte = static_cast<uint8_t>(bytes[i]);
    // Only the second byte has a range that depends on the lead: 0xE0 0x80 fails here because 0xE0
    // needs at least 0xA0.
    const uint8_t low = i == 1 ? lead->second_min : kContinuationMin;
    const uint8_t high = i == 1 ? lead->second_max : kContinuationMax;
    if (byte < low || byte > high) return {Utf8Status::kInvalid};
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  return {Utf8Status::kCharacter, code_point, lead->length};
}

}  // namespace console
