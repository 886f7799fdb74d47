// The Windows console's keyboard: key strings from its key events (or the bytes of a redirected standard
// input); a change of the window's size is noted for the console.
#pragma once

#include "console/host/host_only.h"
#include "console/host/windows/console_handles.h"
#include "console/key_table.h"
#include "console/run_error.h"

namespace console {

class ConsoleKeyboard {
 public:
  explicit ConsoleKeyboard(ConsoleHandles& handles) : handles_(handles) {}

  KeyString PollKey();
  void FlushTypeAhead();
  // Sleeps until a key may be there or a Ctrl+C came.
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
