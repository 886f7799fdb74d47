// The two steps of a program's run that each platform's host does its own way.
#pragma once

#include <string_view>

#include "console/host/host_only.h"

namespace console {

// Before the console is taken over: the standard handles made usable, and the stack-overflow report,
// which a handler writes with nothing else to rely on, made ready.
void PrepareProgram(std::string_view module_name);

// Where the report goes when there is no console to show it on.
void WriteToStandardOutput(std::string_view bytes);

}  // namespace console
