// Keys from a redirected standard input, read the same way on every platform.
#pragma once

#include "console/host/host_only.h"
#include "console/key_table.h"
#include "console/run_error.h"

namespace console {

// A redirected standard input ran out: the program ends as it does normally.
class InputExhausted : public ProgramEnd {
 public:
  InputExhausted() : ProgramEnd(0) {}
  const char* what() const noexcept override { return "end of input"; }
};

// A file or pipe: its bytes one by one, untranslated; none while nothing waits. `Input` is the
// platform's standard input, with ReadAvailable(buffer, size, end_of_input).
template <typename Input>
KeyString RedirectedKey(Input& input) {
  char byte = 0;
  bool end_of_input = false;
  if (input.ReadAvailable(&byte, 1, end_of_input) == 1) return KeyString(1, byte);
  if (end_of_input) throw InputExhausted();
  return {};
}

}  // namespace console
