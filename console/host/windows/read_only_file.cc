// Opening the launch file with CreateFileW: bytes as they are (no text mode), shared as the system's
// default allows, never anything but a disk file.
#include "console/host/read_only_file.h"

#include <windows.h>

#include <memory>

#include "console/cp437.h"
#include "console/errno_errors.h"
#include "console/run_error.h"
#include "console/wincon/win32_errors.h"

namespace console {

struct ReadOnlyFile::Opened {
  HANDLE handle;
};

ReadOnlyFile::ReadOnlyFile(const std::string& name, CallerLocation where) : where_(where) {
  const std::u16string wide = Utf16Of(name);
  HANDLE handle =
      CreateFileW(reinterpret_cast<const wchar_t*>(wide.c_str()), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) RaiseError(ErrorForSystemError(GetLastError()), where);
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    RaiseError(kNotRegularFileError, where);
  }
  file_ = std::make_unique<Opened>(Opened{handle});
}

ReadOnlyFile::~ReadOnlyFile() {
  if (file_) CloseHandle(file_->handle);
}

std::size_t ReadOnlyFile::Read(char* buffer, std::size_t size) {
  DWORD got = 0;
  if (ReadFile(file_->handle, buffer, static_cast<DWORD>(size), &got, nullptr) == 0) {
    RaiseError(ErrorForSystemError(GetLastError()), where_);
  }
  return got;
}

}  // namespace console
