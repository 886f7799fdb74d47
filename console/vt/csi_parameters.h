// The numeric parameters of a control sequence, read the same way for keys and for replies.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace console {

struct CsiParameters {
  // The first values; `count` says how many fields there were in all.
  static constexpr std::size_t kKept = 4;
  std::array<int, kKept> values{};
  std::size_t count = 0;
};

// A field has at most this many digits: 65535 is the largest number a terminal reports or a key carries.
inline constexpr std::size_t kMaxParameterDigits = 5;
// xterm's device attributes carry a dozen features; more fields than this are no sequence of ours.
inline constexpr std::size_t kMaxParameters = 32;

// Decimal fields separated by ';', none empty; the empty text has no fields. Anything else
// (sub-parameters, other bytes, over-long fields) is nullopt.
std::optional<CsiParameters> ParseCsiParameters(std::string_view text);

}  // namespace console
