// Raw mode entered and left in one place.
#include "console/host/posix/raw_mode.h"

namespace console {

RawMode::RawMode(Terminal& terminal) : terminal_(terminal) { Enter(); }

RawMode::~RawMode() noexcept { Leave(); }

void RawMode::Leave() noexcept {
  if (!raw_) return;
  raw_ = false;
  terminal_.Restore();
}

void RawMode::Enter() {
  terminal_.Remember();
  Reenter();
}

void RawMode::Reenter() {
  terminal_.EnterRaw();
  raw_ = true;
}

}  // namespace console
