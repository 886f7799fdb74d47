// Code page 437: the character set of every text the programs show or read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace console {

// The Unicode glyph that shows each code page 437 code (0 shows as a blank).
extern const std::array<char32_t, 256> kCp437ToUnicode;

// The code page 437 code of a typed or stored character, if it has one (U+0020 is 32).
std::optional<uint8_t> UnicodeToCp437(char32_t code_point);

}  // namespace console
