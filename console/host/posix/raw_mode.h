// Raw mode: the user's settings remembered and replaced by ours, and given back when it ends.
#pragma once

#include "console/host/host_only.h"
#include "console/host/posix/terminal.h"

namespace console {

class RawMode {
 public:
  // Remembers the settings in force and enters raw mode.
  explicit RawMode(Terminal& terminal);
  ~RawMode() noexcept;
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  RawMode(RawMode&&) = delete;
  RawMode& operator=(RawMode&&) = delete;

  // The user's settings back (for a command, or for good).
  void Leave() noexcept;
  // The settings now in force, which a command may have changed, remembered; raw mode again.
  void Enter();
  // Raw mode again with the settings remembered before (after a stop, which may have reset them, or not).
  void Reenter();

 private:
  Terminal& terminal_;
  bool raw_ = false;
};

}  // namespace console
