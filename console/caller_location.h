// Where a failing operation was called from, for the error report's address.
#pragma once

#include <cstdint>

namespace console {

// Filled in at the call site by the builtins in the default arguments, as std::source_location does;
// std::source_location itself does not build with Debian's clang 14 over libstdc++ 12.
class CallerLocation {
 public:
  static constexpr CallerLocation Current(const char* file = __builtin_FILE(), uint32_t line = __builtin_LINE()) {
    return CallerLocation(file, line);
  }
  constexpr const char* file_name() const { return file_; }
  constexpr uint32_t line() const { return line_; }

 private:
  constexpr CallerLocation(const char* file, uint32_t line) : file_(file), line_(line) {}
  const char* file_;
  uint32_t line_;
};

}  // namespace console
