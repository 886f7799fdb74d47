// Sorting the host's failure codes into the error numbers the programs report.
#pragma once

#include "console/run_error.h"

namespace console {

// The error for a failed open or read with this errno value; anything not sorted otherwise is
// "file not found", the error DOS gave for an open failure it did not explain.
ErrorNumber ErrorForErrno(int err);

// Failures the caller recognises itself, because errno alone does not tell them apart:
// the current directory was removed (open then fails with ENOENT, like a missing file) ...
inline constexpr ErrorNumber kDirectoryGoneError = ErrorNumber::kPathNotFound;
// ... and a name that opens but is no regular file (a FIFO, a device), refused like a directory.
inline constexpr ErrorNumber kNotRegularFileError = ErrorNumber::kPathFileAccessError;

}  // namespace console
