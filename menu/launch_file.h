// The launch file's three lines, read from any byte source by the line rules of the menu.
#pragma once

#include <cstddef>

#include "console/text.h"

namespace menu {

struct LaunchEntries {
  console::Text game_command_line;
  console::Text exit_password;
  console::Text end_command_line;
};

// Where the launch file's bytes come from; the host opens the real file behind it.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to size bytes into buffer; 0 at the end of the file. A failure raises its error.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;
  ByteSource(ByteSource&&) = delete;
  ByteSource& operator=(ByteSource&&) = delete;

 protected:
  ByteSource() = default;
};

// The first three lines, read no further than they need. A line ends at CR, CR LF or LF alone;
// byte 0 is dropped; byte 26 is the end of the file. Error 62 when a line has no first byte,
// 5 when it is longer than a text may be, 14 when memory runs out.
LaunchEntries ReadLaunchEntries(ByteSource& source);

}  // namespace menu
