// Reading the decimal fields of a control sequence.
#include "console/vt/csi_parameters.h"

#include <algorithm>

namespace console {

std::optional<CsiParameters> ParseCsiParameters(std::string_view text) {
  CsiParameters parameters;
  if (text.empty()) return parameters;
  std::size_t start = 0;
  for (;;) {
    // The last field has no ';' after it: find gives npos, which min turns into the text's end.
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string_view field = text.substr(start, end - start);
    // Checked before the digits are read, so value stays at most 99999 and can't overflow. A
    // trailing ';' leaves an empty last field and fails here.
    if (field.empty() || field.size() > kMaxParameterDigits || parameters.count == kMaxParameters) return std::nullopt;
    int value = 0;
    for (const char digit : field) {
      if (digit < '0' || digit > '9') return std::nullopt;
      value = value * 10 + (digit - '0');
    }
    // Fields past the fourth are still checked and counted, but their values are dropped.
    if (parameters.count < CsiParameters::kKept) parameters.values[parameters.count] = value;
    ++parameters.count;
    if (end == text.size()) return parameters;
    start = end + 1;
  }
}

}  // namespace console
