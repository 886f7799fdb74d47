// The 16 PC colours and how each is named in the terminal's colour systems.
#pragma once

#include <array>
#include <cstdint>

namespace console {

struct PcColour {
  uint8_t red, green, blue;  // the VGA value
  uint8_t ansi;              // slot of the 16-colour ANSI palette (red is bit 0, blue bit 2)
  uint8_t cube;              // nearest entry of the fixed 256-colour cube, which no theme changes
};

// Indexed by PC colour number 0-15 (blue is bit 0, red bit 2).
inline constexpr std::array<PcColour, 16> kPcColours = {{
    {0, 0, 0, 0, 16},          // black
    {0, 0, 170, 4, 19},        // blue
    {0, 170, 0, 2, 34},        // green
    {0, 170, 170, 6, 37},      // cyan
    {170, 0, 0, 1, 124},       // red
    {170, 0, 170, 5, 127},     // magenta
    {170, 85, 0, 3, 130},      // brown: the ANSI slot shows olive or yellow in most themes
    {170, 170, 170, 7, 248},   // light grey
    {85, 85, 85, 8, 240},      // dark grey
    {85, 85, 255, 12, 63},     // light blue
    {85, 255, 85, 10, 83},     // light green
    {85, 255, 255, 14, 87},    // light cyan
    {255, 85, 85, 9, 203},     // light red
    {255, 85, 255, 13, 207},   // light magenta
    {255, 255, 85, 11, 227},   // yellow
    {255, 255, 255, 15, 231},  // bright white
}};

}  // namespace console
