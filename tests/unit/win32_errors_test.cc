// Windows system error codes of a failed open or read, sorted into the reported error numbers.
#include "console/wincon/win32_errors.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tests {
namespace {

// Runs a table of system codes through ErrorForSystemError and checks each reported number;
// several codes may share one number, and 53 doubles as the fallback, so both 87 and 0 expect it.
TEST(Win32ErrorsTest, FailuresOfTheLaunchFileGetTheirNumbers) {
  struct Case {
    const char* name;
    uint32_t code;
    int number;
  };
  const Case cases[] = {
      {"file not found", 2, 53},
      {"too many open files", 4, 53},
      {"path not found", 3, 76},
      {"no such drive", 15, 76},
      {"access denied, a directory among it", 5, 75},
      {"sharing violation", 32, 70},
      {"lock violation", 33, 70},
      {"not enough memory", 8, 7},
      {"drive not ready", 21, 71},
      {"no medium in the drive", 1112, 71},
      {"unrecognised medium", 1785, 72},
      {"CRC error", 23, 57},
      {"read fault", 30, 57},
      {"device failure", 31, 57},
      {"anything else", 87, 53},
      {"no error at all", 0, 53},
  };
  for (const Case& c : cases) {
    // Every row fails on the same line below, so the trace adds the row's name to the message.
    SCOPED_TRACE(c.name);
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    EXPECT_EQ(static_cast<int>(console::ErrorForSystemError(c.code)), c.number);
  }
}

}  // namespace
}  // namespace tests
