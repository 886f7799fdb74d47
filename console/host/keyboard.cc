// Keyboard on a terminal: raw bytes into the decoder; the decoder's time-outs measured here.
#include "console/host/keyboard.h"

#include <array>

namespace console {

// Turns terminal bytes into key strings; redirected input bypasses the decoder and comes out byte
// by byte. Terminal bytes all pass through ReadWaiting into the decoder, cursor reports included,
// so one reader serves both keys and reports. NextKey and WaitForKey both measure the decoder's
// time-out from last_input_, which ReadWaiting sets. A wake-up from WaitForKey promises no key, so
// PollKey may still return an empty string.
Keyboard::Keyboard(Terminal& terminal, KeyDialect dialect) : terminal_(terminal), decoder_(dialect) {}

void Keyboard::ReadWaiting() {
  // Small reads: the rest stays in the terminal's type-ahead, so the decoder holds only a few bytes.
  std::array<char, 32> buffer;
  bool end_of_input = false;
  const std::size_t n = terminal_.ReadAvailable(buffer.data(), buffer.size(), end_of_input);
  // An empty read leaves last_input_ alone; otherwise frequent polling would keep restarting the
  // time-out of an unfinished sequence.
  if (n == 0) return;
  decoder_.Feed(std::string_view(buffer.data(), n));
  last_input_ = std::chrono::steady_clock::now();
}

std::optional<KeyString> Keyboard::NextKey() {
  if (std::optional<KeyString> key = decoder_.Next()) return key;
  ReadWaiting();
  if (std::optional<KeyString> key = decoder_.Next()) return key;
  if (const auto timeout = decoder_.PendingTimeout()) {
    if (std::chrono::steady_clock::now() - last_input_ >= *timeout) {
      decoder_.Expire();
      return decoder_.Next();
    }
  }
  return std::nullopt;
}

KeyString Keyboard::PollKey() {
  if (!terminal_.input_is_terminal()) {
    // A file or pipe: its bytes one by one, untranslated.
    char byte = 0;
    bool end_of_input = false;
    if (terminal_.ReadAvailable(&byte, 1, end_of_input) == 1) return KeyString(1, byte);
    // Reached only when the read brought no byte; without end of input, the empty string below
    // means nothing yet.
    if (end_of_input) throw InputExhausted();
    return {};
  }
  return NextKey().value_or(KeyString());
}

void Keyboard::WaitForKey() {
  std::optional<std::chrono::milliseconds> timeout;
  if (terminal_.input_is_terminal()) {
    if (const auto pending = decoder_.PendingTimeout()) {
      const auto waited =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last_input_);
      timeout = waited >= *pending ? std::chrono::milliseconds(0) : *pending - waited;
    }
  }
  terminal_.Wait(timeout);
}

void Keyboard::FlushTypeAhead() {
  terminal_.DiscardInput();
  if (!terminal_.input_is_terminal()) return;
  ReadWaiting();  // what the line discipline had already handed over
  decoder_.Flush();
}

std::optional<CursorReport> Keyboard::AskCursorPosition(std::chrono::milliseconds patience) {
  if (!terminal_.input_is_terminal() || !terminal_.has_screen()) return std::nullopt;
  decoder_.ExpectCursorReport();
  if (!terminal_.Write("\x1b[6n")) {
    // A terminal that takes nothing cannot answer either.
    decoder_.CancelCursorReport();
    return std::nullopt;
  }
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    ReadWaiting();
    if (std::optional<CursorReport> report = decoder_.TakeCursorReport()) return report;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    terminal_.Wait(left + std::chrono::milliseconds(1), Terminal::Wake::kInputOnly);
  }
  decoder_.CancelCursorReport();
  return std::nullopt;
}

}  // namespace console
