// UTF-8: code points to bytes and back, as the terminal, the launch file and the system read and write them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

// One code point as UTF-8.
std::string EncodeUtf8(char32_t code_point);

// What the bytes start with: well-formed UTF-8 only, so no overlong form, no surrogate, nothing above
// U+10FFFF.
enum class Utf8Status {
  kCharacter,   // a whole character, of code_point and length
  kIncomplete,  // the start of one that the bytes end before: more bytes may finish it
  kInvalid,     // no character, however the bytes go on
};

struct DecodedUtf8 {
  Utf8Status status;
  char32_t code_point = 0;
  std::size_t length = 0;
};

// The character at the front of the bytes; no bytes at all are incomplete.
DecodedUtf8 DecodeUtf8(std::string_view bytes);

}  // namespace console
