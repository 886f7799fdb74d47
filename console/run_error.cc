// Raising fatal errors: every failing operation ends here and travels up as FatalError.
#include "console/run_error.h"

#include <string_view>

namespace console {

namespace {

// The file's own name, not the build's path to it, so the number is the same in every build.
std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// FNV-1a, folded to 16 bits.
uint16_t FileNumber(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<uint16_t>((hash >> 16) ^ (hash & 0xFFFF));
}

}  // namespace

CallSite CallSiteOf(const CallerLocation& where) {
  return {FileNumber(BaseName(where.file_name())), static_cast<uint16_t>(where.line())};
}

void RaiseError(int number, CallerLocation where) {
  throw FatalError(static_cast<uint16_t>(kNumberedGroup + (number & 0xFF)), CallSiteOf(where));
}

void RaiseError(ErrorNumber number, CallerLocation where) { RaiseError(static_cast<int>(number), where); }

FatalError::FatalError(uint16_t key, CallSite site) : ProgramEnd(ExitStatusFor(key)), key_(key), site_(site) {}

void RaiseFatal(uint16_t key, CallerLocation where) { throw FatalError(key, CallSiteOf(where)); }

void RaiseLowLevel(int code, CallerLocation where) {
  throw FatalError(static_cast<uint16_t>(kLowLevelGroup + (code & 0x0F)), CallSiteOf(where));
}

}  // namespace console
