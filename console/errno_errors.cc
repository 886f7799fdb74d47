// The one table from errno values to error numbers, for opening and for reading alike.
#include "console/errno_errors.h"

#include <algorithm>
#include <array>
#include <cerrno>

namespace console {

namespace {

struct ErrnoRule {
  int err;
  ErrorNumber number;
};

// Any errno without a row is "file not found" too; the three rows of it say which ones we expect.
constexpr auto kErrnoRules = std::to_array<ErrnoRule>({
    {ENOENT, ErrorNumber::kFileNotFound},
    {EMFILE, ErrorNumber::kFileNotFound},  // too many open files, ours or the system's
    {ENFILE, ErrorNumber::kFileNotFound},
    {EACCES, ErrorNumber::kPathFileAccessError},
    {EPERM, ErrorNumber::kPathFileAccessError},
    {EISDIR, ErrorNumber::kPathFileAccessError},
    {ENOMEM, ErrorNumber::kOutOfMemory},
    {EIO, ErrorNumber::kDeviceIoError},
// Linux's own medium errors; mingw's errno.h has neither.
#ifdef ENOMEDIUM
    {ENOMEDIUM, ErrorNumber::kDiskNotReady},  // removable drive without a medium
#endif
#ifdef EMEDIUMTYPE
    {EMEDIUMTYPE, ErrorNumber::kMediaError},  // medium of the wrong type
#endif
});

}  // namespace

ErrorNumber ErrorForErrno(int err) {
  const auto rule = std::ranges::find(kErrnoRules, err, &ErrnoRule::err);
  return rule == kErrnoRules.end() ? ErrorNumber::kFileNotFound : rule->number;
}

}  // namespace console
