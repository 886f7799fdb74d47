// The one table from Windows system error codes to error numbers, for opening and for reading alike.
#include "console/wincon/win32_errors.h"

#include <algorithm>
#include <array>

namespace console {

namespace {

struct SystemErrorRule {
  uint32_t code;  // the value of the Win32 ERROR_ name in the comment
  ErrorNumber number;
};

// clang-format off
constexpr std::array kSystemErrorRules = std::to_array<SystemErrorRule>({
    {2, ErrorNumber::kFileNotFound},            // FILE_NOT_FOUND
    {4, ErrorNumber::kFileNotFound},            // TOO_MANY_OPEN_FILES
    {3, ErrorNumber::kPathNotFound},            // PATH_NOT_FOUND
    {15, ErrorNumber::kPathNotFound},           // INVALID_DRIVE
    {53, ErrorNumber::kPathNotFound},           // BAD_NETPATH
    {67, ErrorNumber::kPathNotFound},           // BAD_NET_NAME
    {5, ErrorNumber::kPathFileAccessError},     // ACCESS_DENIED, also for a directory
    {32, ErrorNumber::kPermissionDenied},         // SHARING_VIOLATION
    {33, ErrorNumber::kPermissionDenied},         // LOCK_VIOLATION
    {8, ErrorNumber::kOutOfMemory},             // NOT_ENOUGH_MEMORY
    {14, ErrorNumber::kOutOfMemory},            // OUTOFMEMORY
    {21, ErrorNumber::kDiskNotReady},           // NOT_READY
    {1112, ErrorNumber::kDiskNotReady},         // NO_MEDIA_IN_DRIVE
    {26, ErrorNumber::kMediaError},             // NOT_DOS_DISK
    {34, ErrorNumber::kMediaError},             // WRONG_DISK
    {1785, ErrorNumber::kMediaError},           // UNRECOGNIZED_MEDIA
    {23, ErrorNumber::kDeviceIoError},          // CRC
    {25, ErrorNumber::kDeviceIoError},          // SEEK
    {27, ErrorNumber::kDeviceIoError},          // SECTOR_NOT_FOUND
    {30, ErrorNumber::kDeviceIoError},          // READ_FAULT
    {31, ErrorNumber::kDeviceIoError},          // GEN_FAILURE
    {1117, ErrorNumber::kDeviceIoError},        // IO_DEVICE
});
// clang-format on

}  // namespace

ErrorNumber ErrorForSystemError(uint32_t code) {
  const auto rule = std::ranges::find(kSystemErrorRules, code, &SystemErrorRule::code);
  return rule == kSystemErrorRules.end() ? ErrorNumber::kFileNotFound : rule->number;
}

}  // namespace console
