// The UTF-8 codec: every code point there and back, and what the decoder makes of forms that are not
// well-formed or that the bytes cut short.
#include "console/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace tests {
namespace {

using console::DecodedUtf8;
using console::DecodeUtf8;
using console::EncodeUtf8;
using console::Utf8Status;

// The step through unsigned char matters where char is signed: byte 0x80 would otherwise be
// widened to a negative int and printed as ffffff80.
std::string Hex(std::string_view bytes) {
  std::ostringstream hex;
  for (const char byte : bytes) hex << std::hex << static_cast<int>(static_cast<unsigned char>(byte)) << ' ';
  return hex.str();
}

TEST(Utf8Test, EveryScalarValueDecodesBackFromItsEncodingAndEveryShorterPrefixWaits) {
  for (char32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
    // Surrogates are not scalar values and have no valid UTF-8 form, so the round trip does not
    // apply to them.
    if (code_point >= 0xD800 && code_point <= 0xDFFF) continue;
    const std::string bytes = EncodeUtf8(code_point);
    // The extra "z" checks that the decoder stops at the end of the first character. For U+00E4
    // the input is C3 A4 7A and the length must be 2.
    const DecodedUtf8 decoded = DecodeUtf8(bytes + "z");
    ASSERT_EQ(decoded.status, Utf8Status::kCharacter) << Hex(bytes);
    ASSERT_EQ(decoded.code_point, code_point);
    ASSERT_EQ(decoded.length, bytes.size());
    // Starts at 0, so empty input has to report kIncomplete too, and stops one byte short of the
    // full form.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
      ASSERT_EQ(DecodeUtf8(bytes.substr(0, cut)).status, Utf8Status::kIncomplete) << Hex(bytes) << "cut at " << cut;
    }
  }
}

TEST(Utf8Test, EncodingLengthsChangeAtTheFormBoundaries) {
  // Pairs the last code point of each length with the first of the next. NUL is built by count
  // because the literal "\0" would convert to an empty string.
  const std::pair<char32_t, std::string> cases[] = {
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [code_point, bytes] : cases)
    EXPECT_EQ(EncodeUtf8(code_point), bytes) << std::hex << static_cast<uint32_t>(code_point);
}

TEST(Utf8Test, MalformedFormsAreInvalidAndCutOffOnesIncomplete) {
  struct Case {
    const char* why;
    std::string bytes;
    Utf8Status status;
  };
  // A form is invalid as soon as no further byte could complete it. E0 needs a second byte from A0
  // to BF, so E0 80 is rejected although it is short, whereas E2 82 can still become a character
  // and is incomplete.
  const Case cases[] = {
      {"continuation byte without a lead", "\x80", Utf8Status::kInvalid},
      {"last continuation byte without a lead", "\xBF", Utf8Status::kInvalid},
      {"overlong two-byte form of NUL", "\xC0\x80", Utf8Status::kInvalid},
      {"overlong two-byte form of DEL", "\xC1\xBF", Utf8Status::kInvalid},
      {"overlong three-byte form", "\xE0\x9F\xBF", Utf8Status::kInvalid},
      {"overlong four-byte form", "\xF0\x8F\xBF\xBF", Utf8Status::kInvalid},
      {"first surrogate", "\xED\xA0\x80", Utf8Status::kInvalid},
      {"last surrogate", "\xED\xBF\xBF", Utf8Status::kInvalid},
      {"above U+10FFFF", "\xF4\x90\x80\x80", Utf8Status::kInvalid},
      {"lead beyond the four-byte range", "\xF5\x80\x80\x80", Utf8Status::kInvalid},
      {"byte that is never UTF-8", "\xFF", Utf8Status::kInvalid},
      {"ASCII where a continuation byte belongs", "\xC3\x41", Utf8Status::kInvalid},
      {"second lead where the third byte belongs", "\xE2\x82\xC3\xA4", Utf8Status::kInvalid},
      {"wrong second byte though the form is cut short", "\xE0\x80", Utf8Status::kInvalid},
      {"surrogate's second byte though the form is cut short", "\xED\xA0", Utf8Status::kInvalid},
      {"lead alone", "\xC3", Utf8Status::kIncomplete},
      {"three-byte form cut after two", "\xE2\x82", Utf8Status::kIncomplete},
      {"four-byte form cut after three", "\xF0\x9F\x98", Utf8Status::kIncomplete},
      {"nothing at all", "", Utf8Status::kIncomplete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Only the status is compared; these cases set no rule for the code point or length that come
    // with a failure.
    EXPECT_EQ(DecodeUtf8(c.bytes).status, c.status);
  }
}

}  // namespace
}  // namespace tests
