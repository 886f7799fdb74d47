// The command interpreter of the Windows console and the command line it is started with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/text.h"

namespace console {

// The value of the entry named `name` in an environment block ("NAME=value", each ended by a zero unit,
// the block by one more). Names are matched without regard to letter case, as the system does: its
// block holds "ComSpec=".
std::optional<std::u16string> EnvironmentValue(std::u16string_view block, std::u16string_view name);

// The interpreter quoted, then "/C", a blank and the line; the interpreter alone for an empty line,
// which starts it interactively.
std::u16string InterpreterCommandLine(std::u16string_view interpreter, const Text& line);

}  // namespace console
