// The renderer's output: growing it, seldom enough to be a call of its own.
#include "console/vt/output_bytes.h"

namespace console {

void OutputBytes::Grow(std::size_t more) {
  constexpr std::size_t kLeast = 256;
  bytes_.resize(std::max({bytes_.size() * 2, used_ + more, kLeast}));
}

}  // namespace console
