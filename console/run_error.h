// Fatal run-time errors: the error keys and the one way to raise them.
#pragma once

#include <cstdint>
#include <exception>

#include "console/caller_location.h"

namespace console {

// Error numbers the programs raise (group 0x10).
enum class ErrorNumber : uint8_t {
  kIllegalFunctionCall = 5,
  kOutOfMemory = 7,
  kOutOfStringSpace = 14,
  kInternalError = 51,
  kDeviceIoError = 57,
  kFileNotFound = 53,
  kInputPastEnd = 62,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// Error key: high byte the group, low byte the number.
inline constexpr uint16_t kNumberedGroup = 0x1000;
inline constexpr uint16_t kLowLevelGroup = 0x9A00;
inline constexpr uint16_t kStackOverflowKey = 0x9A00;  // R6000
inline constexpr uint16_t kStartupOutOfMemoryKey = 0x9802;

// The key of a numbered error.
constexpr uint16_t NumberedKey(ErrorNumber number) { return kNumberedGroup + static_cast<uint16_t>(number); }

constexpr bool IsLowLevel(uint16_t key) { return (key & 0xFF00) == kLowLevelGroup; }

// 255 after a low-level failure, 0 after every other end.
constexpr int ExitStatusFor(uint16_t key) { return IsLowLevel(key) ? 255 : 0; }

// Where a failing operation was called from, as the report's two 16-bit halves:
// a number for the source file (stable, from its name) and the line.
struct CallSite {
  uint16_t file = 0;
  uint16_t line = 0;
};
CallSite CallSiteOf(const CallerLocation& where);

// Every early end of a program travels as one of these, with the exit status it ends with; caught
// once, at the top of the program.
class ProgramEnd : public std::exception {
 public:
  explicit ProgramEnd(int status) : status_(status) {}
  int status() const { return status_; }
  const char* what() const noexcept override { return "program end"; }

 private:
  int status_;
};

// The end that writes a report first: a fatal run-time error with its key and call site.
class FatalError : public ProgramEnd {
 public:
  FatalError(uint16_t key, CallSite site);
  uint16_t key() const { return key_; }
  CallSite site() const { return site_; }
  const char* what() const noexcept override { return "fatal run-time error"; }

 private:
  uint16_t key_;
  CallSite site_;
};

// number 1-255: key 0x1000 + number.
[[noreturn]] void RaiseError(int number, CallerLocation where = CallerLocation::Current());
[[noreturn]] void RaiseError(ErrorNumber number, CallerLocation where = CallerLocation::Current());
// key of group 0x90, 0x94 or 0x98.
[[noreturn]] void RaiseFatal(uint16_t key, CallerLocation where = CallerLocation::Current());
// code 0-15: key 0x9A00 + code.
[[noreturn]] void RaiseLowLevel(int code, CallerLocation where = CallerLocation::Current());

}  // namespace console
