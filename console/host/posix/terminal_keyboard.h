// TerminalKeyboard: key strings from the terminal (or the bytes of a redirected standard input), and the
// terminal's replies among them; it only reads and decodes, and waits only where told to.
#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/host/host_only.h"
#include "console/host/posix/terminal.h"
#include "console/screen_cell.h"
#include "console/vt/key_decoder.h"

namespace console {

class TerminalKeyboard {
 public:
  TerminalKeyboard(Terminal& terminal, KeyDialect dialect);
  ~TerminalKeyboard() = default;
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;
  TerminalKeyboard(TerminalKeyboard&&) = delete;
  TerminalKeyboard& operator=(TerminalKeyboard&&) = delete;

  KeyString PollKey();
  void FlushTypeAhead();
  // Sleeps until a key may be there: input readable, a pending Esc due, or a signal.
  void WaitForKey();
  // The replies to questions just written, whose answers end with `cursor_reports` cursor reports: those
  // that came before the last of them, or before `patience` ran out; keys that arrive meanwhile stay
  // queued.
  std::vector<Reply> AwaitReplies(int cursor_reports, std::chrono::milliseconds patience);

 private:
  void ReadWaiting();
  std::optional<KeyString> NextKey();

  Terminal& terminal_;
  KeyDecoder decoder_;
  std::chrono::steady_clock::time_point last_input_;
};

}  // namespace console
