// Terminal modes given back by the same object that hands their reset to the signal handlers.
#include "console/host/posix/mode_guard.h"

#include "console/host/posix/signal_bridge.h"
#include "console/host/posix/terminal.h"

namespace console {

ModeGuard::ModeGuard(TerminalSession& session) : session_(session) {
  // Before anything is set up, so that a signal at any moment of the start undoes what was done.
  signal_bridge::SetResetBytes(session_.reset_bytes());
}

ModeGuard::~ModeGuard() noexcept { GiveBack(); }

void ModeGuard::Learn(const TerminalProfile& profile) {
  session_.Learn(profile);
  signal_bridge::SetResetBytes(session_.reset_bytes());
}

void ModeGuard::GiveBack() noexcept {
  try {
    session_.GiveBack();
  } catch (const TerminalGone&) {
    // Nothing to show on any more.
  }
}

}  // namespace console
