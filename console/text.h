// Text: a byte string of code page 437 codes with the system's length limit.
#pragma once

#include <cstddef>
#include <string>

#include "console/caller_location.h"

namespace console {

using Text = std::string;

inline constexpr std::size_t kMaxTextLength = 32767;

// A text of one character; code 0-255, error 5 otherwise.
Text CharText(int code, CallerLocation where = CallerLocation::Current());
// count copies of the low eight bits of code; a negative count raises error 5.
Text RepeatChar(int count, int code, CallerLocation where = CallerLocation::Current());
// count blanks; a negative count raises error 5.
Text Spaces(int count, CallerLocation where = CallerLocation::Current());
// a + b, error 5 when the result would be longer than the text limit.
Text Join(const Text& a, const Text& b, CallerLocation where = CallerLocation::Current());

}  // namespace console
