// The terminal's keyboard: raw bytes into the decoder; the decoder's time-outs measured here.
#include "console/host/posix/terminal_keyboard.h"

#include <array>
#include <utility>

#include "console/host/redirected_keys.h"

namespace console {

// Turns raw terminal bytes into key strings and replies, reading only when a caller polls, flushes
// or awaits replies. Each read that brings bytes feeds the one decoder and stamps last_input_,
// from which polling and waiting both measure a pending sequence's time-out. Redirected input
// bypasses the decoder when polled.
TerminalKeyboard::TerminalKeyboard(Terminal& terminal, KeyDialect dialect) : terminal_(terminal), decoder_(dialect) {}

void TerminalKeyboard::ReadWaiting() {
  // Small reads: the rest stays in the terminal's type-ahead, so the decoder holds only a few bytes.
  std::array<char, 32> buffer;
  bool end_of_input = false;
  const std::size_t n = terminal_.ReadAvailable(buffer.data(), buffer.size(), end_of_input);
  if (n == 0) return;
  decoder_.Feed(std::string_view(buffer.data(), n));
  last_input_ = std::chrono::steady_clock::now();
}

std::optional<KeyString> TerminalKeyboard::NextKey() {
  if (std::optional<KeyString> key = decoder_.Next()) return key;
  ReadWaiting();
  if (std::optional<KeyString> key = decoder_.Next()) return key;
  if (const auto timeout = decoder_.PendingTimeout()) {
    // Checked after the read, so bytes that have just come in restart the time and a sequence
    // still arriving is not cut short.
    if (std::chrono::steady_clock::now() - last_input_ >= *timeout) {
      decoder_.Expire();
      return decoder_.Next();
    }
  }
  return std::nullopt;
}

KeyString TerminalKeyboard::PollKey() {
  if (!terminal_.input_is_terminal()) return RedirectedKey(terminal_);
  return NextKey().value_or(KeyString());
}

void TerminalKeyboard::WaitForKey() {
  std::optional<std::chrono::milliseconds> timeout;
  if (terminal_.input_is_terminal()) {
    if (const auto pending = decoder_.PendingTimeout()) {
      const auto waited =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last_input_);
      // The elapsed time is rounded down, so the wait errs long: with 50 ms pending and 49.6 ms
      // gone, 1 ms is left, not 0, and NextKey then finds the time-out due.
      timeout = waited >= *pending ? std::chrono::milliseconds(0) : *pending - waited;
    }
  }
  terminal_.Wait(timeout);
}

void TerminalKeyboard::FlushTypeAhead() {
  terminal_.DiscardInput();
  if (!terminal_.input_is_terminal()) return;
  ReadWaiting();  // what the line discipline had already handed over
  decoder_.Flush();
}

std::vector<Reply> TerminalKeyboard::AwaitReplies(int cursor_reports, std::chrono::milliseconds patience) {
  std::vector<Reply> replies;
  decoder_.ExpectReplies(cursor_reports);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    ReadWaiting();
    for (const Reply& reply : decoder_.TakeReplies()) replies.push_back(reply);
    if (!decoder_.replies_expected()) return replies;
    const auto now = std::chrono::steady_clock::now();
    // Tested after a read, so even a patience of zero takes replies that are already in.
    if (now >= deadline) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    // The cast drops fractions: with 0.4 ms left it gives 0, and without the extra millisecond the
    // loop would spin until the deadline.
    terminal_.Wait(left + std::chrono::milliseconds(1), Terminal::Wake::kInputOnly);
  }
  decoder_.CancelReplies();
  return replies;
}

}  // namespace console
