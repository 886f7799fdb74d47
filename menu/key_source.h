// Where the menu's keys come from: the console's keyboard, or a test's script.
#pragma once

#include "console/key_decoder.h"

namespace menu {

class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key string, empty when none is waiting; never waits.
  virtual console::KeyString PollKey() = 0;
  // Sleeps until a key may be waiting, so that an idle menu costs no processor time.
  virtual void WaitForKey() = 0;
};

}  // namespace menu
