// Keyboard on the Windows console: key strings from its key events (or the bytes of a redirected
// standard input), never waiting; a change of the window's size is noted for the console.
#pragma once

#include "console/host/host_only.h"
#include "console/host/windows/console_handles.h"
#include "console/key_table.h"
#include "console/run_error.h"

namespace console {

class Keyboard {
 public:
  explicit Keyboard(ConsoleHandles& handles) : handles_(handles) {}

  KeyString PollKey();
  void FlushTypeAhead();
  // Sleeps until a key may be there, a Ctrl+C came, or the timeout passes (none: for ever).
  void WaitForKey();
  // Whether the console reported a new window size since the last call; reads no key to tell, so
  // that keys that nobody reads stay typed ahead.
  bool TakeResize();

 private:
  KeyString PollConsole();

  ConsoleHandles& handles_;
  bool resized_ = false;
};

}  // namespace console
