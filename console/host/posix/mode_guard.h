// The terminal modes of the console: the reset handed to the signal handlers first, the set-up sent
// with the first output (and again after a command), the reset sent when the console is given back.
#pragma once

#include <optional>
#include <string>

#include "console/host/host_only.h"
#include "console/host/posix/terminal.h"
#include "console/vt/terminal_modes.h"
#include "console/vt/terminal_profile.h"

namespace console {

class ModeGuard {
 public:
  // `own_palette`: the console's palette as found, put back at the end.
  ModeGuard(Terminal& terminal, const TerminalProfile& profile, std::optional<Palette> own_palette);
  ~ModeGuard() noexcept;
  ModeGuard(const ModeGuard&) = delete;
  ModeGuard& operator=(const ModeGuard&) = delete;
  ModeGuard(ModeGuard&&) = delete;
  ModeGuard& operator=(ModeGuard&&) = delete;

  // What the terminal answered at start: the set-up and the reset from now on are its own.
  void Learn(const TerminalProfile& profile);
  // The set-up if it is owed, for the front of the next output; empty otherwise.
  std::string TakeOwedSetUp();
  // Something else had the terminal (a command, a stop): the set-up is owed again.
  void Owe() { set_up_owed_ = true; }
  // Something of ours changed the pen or the cursor before the set-up (the questions at start): the reset
  // is owed as after the set-up.
  void OweReset() { reset_owed_ = true; }
  // Sends the reset (attributes, modes, palette, a visible cursor) if it is owed; nothing is owed again
  // until the next set-up or OweReset().
  void GiveBack() noexcept;

 private:
  Terminal& terminal_;
  TerminalProfile profile_;
  std::optional<Palette> own_palette_;
  std::string reset_;
  bool set_up_owed_ = true;
  bool reset_owed_ = false;
};

}  // namespace console
