// Making texts: every new text goes through here, so the limit and memory errors have one home.
#include "console/text.h"

#include <new>

#include "console/run_error.h"

namespace console {

namespace {

// Both length failures raise error 5 before anything is allocated; a count of 0 gives an empty
// text.
Text Filled(int count, char code, const CallerLocation& where) {
  if (count < 0 || static_cast<std::size_t>(count) > kMaxTextLength)
    RaiseError(ErrorNumber::kIllegalFunctionCall, where);
  try {
    // Parentheses select the count-and-fill constructor; braces would be taken as a list of
    // characters.
    return Text(static_cast<std::size_t>(count), code);
  } catch (const std::bad_alloc&) {
    RaiseError(ErrorNumber::kOutOfStringSpace, where);
  }
}

}  // namespace

Text CharText(int code, CallerLocation where) {
  if (code < 0 || code > 255) RaiseError(ErrorNumber::kIllegalFunctionCall, where);
  // Where char is signed, codes 128-255 turn negative but keep their bits: TextScreen::Print casts
  // 200 back to 200.
  return Filled(1, static_cast<char>(code), where);
}

Text RepeatChar(int count, int code, CallerLocation where) {
  // Unlike CharText, out-of-range codes wrap: 321 gives 65, -1 gives 255.
  return Filled(count, static_cast<char>(code & 0xFF), where);
}

Text Spaces(int count, CallerLocation where) { return Filled(count, ' ', where); }

Text Join(const Text& a, const Text& b, CallerLocation where) {
  // Exactly 32767 still passes: 32766 + 1 is joined, 32767 + 1 raises the error.
  if (a.size() + b.size() > kMaxTextLength) RaiseError(ErrorNumber::kIllegalFunctionCall, where);
  try {
    return a + b;
  } catch (const std::bad_alloc&) {
    RaiseError(ErrorNumber::kOutOfStringSpace, where);
  }
}

}  // namespace console
