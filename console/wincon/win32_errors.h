// Sorting the Windows system error codes of opening and reading a file into the error numbers.
#pragma once

#include <cstdint>

#include "console/run_error.h"

namespace console {

// The error for a failed open or read with this system error code (GetLastError); anything not
// sorted otherwise is "file not found", as on the reference machine.
ErrorNumber ErrorForSystemError(uint32_t code);

}  // namespace console
