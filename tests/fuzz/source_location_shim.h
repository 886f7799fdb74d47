// std::source_location for clang 14 over libstdc++ 12, whose own header needs a builtin clang 14 lacks.
#pragma once

// First, so that a later include of the real header finds its guard set and cannot clash.
#include <source_location>

#if !__has_builtin(__builtin_source_location)
#include <cstdint>

namespace std {

struct source_location {
  // The builtins in default arguments take the place of the call, as the real current() does.
  static constexpr source_location current(const char* file = __builtin_FILE(),
                                           const char* function = __builtin_FUNCTION(),
                                           uint_least32_t line = __builtin_LINE(),
                                           uint_least32_t column = __builtin_COLUMN()) noexcept {
    source_location where;
    where.file_ = file;
    where.function_ = function;
    where.line_ = line;
    where.column_ = column;
    return where;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr uint_least32_t line() const noexcept { return line_; }
  constexpr uint_least32_t column() const noexcept { return column_; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  uint_least32_t line_ = 0;
  uint_least32_t column_ = 0;
};

}  // namespace std
#endif
