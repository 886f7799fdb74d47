// Where keys come from: the console's keyboard, or a test's script; and the one loop that waits for one.
#pragma once

#include "console/key_table.h"

namespace console {

class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key string, empty when none is waiting; never waits.
  virtual KeyString PollKey() = 0;
  // Sleeps until a key may be waiting, so that an idle program costs no processor time.
  virtual void WaitForKey() = 0;
};

// Polls, and sleeps between polls, until a key string comes.
inline KeyString AwaitKey(KeySource& keys) {
  for (;;) {
    KeyString key = keys.PollKey();
    if (!key.empty()) return key;
    keys.WaitForKey();
  }
}

}  // namespace console
