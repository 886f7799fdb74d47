// The key of the fatal error that an operation raised, for tests of the error-5 rules.
#pragma once

#include <cstdint>
#include <optional>

#include "console/run_error.h"

namespace tests {

inline constexpr uint16_t kIllegalFunctionCallKey = 0x1005;

// The key of the FatalError the operation threw, or nothing when it returned normally.
template <typename Operation>
std::optional<uint16_t> RaisedKey(Operation&& operation) {
  try {
    operation();
  } catch (const console::FatalError& error) {
    return error.key();
  }
  return std::nullopt;
}

}  // namespace tests
