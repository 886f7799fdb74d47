// The end screen's worked example: three passes from the initial state, the clock reading 12:00:00.00
// twice and then 12:00:00.05.
#pragma once

#include <array>
#include <cstdint>

#include "endscreen/end_screen.h"

namespace tests {

struct WorkedPass {
  float reading;
  uint32_t fold;
  uint32_t reseeded;
  std::array<uint32_t, 4> states;  // after the colour, character, column and row draws
  endscreen::PassResult drawn;
};

inline constexpr std::array<WorkedPass, 3> kWorkedPasses = {{
    {43200.0f, 0x58E5, 0x58E500, {0x8CEFC3, 0x839B7A, 0x173455, 0x6595C4}, {9, 147, 8, 10}},
    {43200.0f, 0x58E5, 0x58E5C4, {0x74FD77, 0x53425E, 0x50CFA9, 0xFF13C8}, {8, 105, 26, 23}},
    {43200.05078125f, 0x58E4, 0x58E4C8, {0x26106B, 0x6CD982, 0xBD9A3D, 0xCC040C}, {3, 127, 60, 19}},
}};

}  // namespace tests
