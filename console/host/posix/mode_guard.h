// The terminal modes of the console, given back whatever happens: the reset handed to the signal
// handlers before anything is set up and again when it changes, and sent when the guard goes.
#pragma once

#include "console/host/host_only.h"
#include "console/vt/terminal_profile.h"
#include "console/vt/terminal_session.h"

namespace console {

class ModeGuard {
 public:
  explicit ModeGuard(TerminalSession& session);
  ~ModeGuard() noexcept;
  ModeGuard(const ModeGuard&) = delete;
  ModeGuard& operator=(const ModeGuard&) = delete;
  ModeGuard(ModeGuard&&) = delete;
  ModeGuard& operator=(ModeGuard&&) = delete;

  // What the terminal answered at start: the session's set-up and reset from now on are its own.
  void Learn(const TerminalProfile& profile);
  // Sends the reset if it is owed (TerminalSession::GiveBack), also to a terminal that has hung up.
  void GiveBack() noexcept;

 private:
  TerminalSession& session_;
};

}  // namespace console
