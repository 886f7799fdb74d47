// A colour as a terminal's palette holds it.
#pragma once

#include <cstdint>

namespace console {

struct Rgb {
  uint8_t red, green, blue;
  friend bool operator==(Rgb, Rgb) = default;
};

}  // namespace console
