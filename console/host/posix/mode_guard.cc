// Terminal modes given back by the same object that set them.
#include "console/host/posix/mode_guard.h"

#include "console/host/posix/signal_bridge.h"

namespace console {

ModeGuard::ModeGuard(Terminal& terminal, const TerminalProfile& profile, std::optional<Palette> own_palette)
    : terminal_(terminal), own_palette_(own_palette) {
  // Before anything is set up, so that a signal at any moment of the start undoes what was done.
  Learn(profile);
}

void ModeGuard::Learn(const TerminalProfile& profile) {
  profile_ = profile;
  reset_ = ResetBytes(profile_, own_palette_);
  signal_bridge::SetResetBytes(reset_);
}

ModeGuard::~ModeGuard() noexcept { GiveBack(); }

std::string ModeGuard::TakeOwedSetUp() {
  if (!set_up_owed_) return {};
  set_up_owed_ = false;
  reset_owed_ = true;
  return SetUpBytes(profile_);
}

void ModeGuard::GiveBack() noexcept {
  if (!reset_owed_) return;
  reset_owed_ = false;
  try {
    // Whatever a stalled screen kept goes first, then the reset, waited for once more: the terminal is
    // handed on, and should not be handed on in our modes.
    terminal_.Write(reset_, Terminal::AfterStall::kTryAgain);
  } catch (const TerminalGone&) {
    // Nothing to show on any more.
  }
}

}  // namespace console
