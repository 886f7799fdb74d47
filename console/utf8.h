// UTF-8: code points to bytes and back, as the terminal, the launch file and the system read and write them.
#pragma once

#include <string>

namespace console {

// One code point as UTF-8.
std::string EncodeUtf8(char32_t code_point);

}  // namespace console
