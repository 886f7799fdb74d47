// The played terminal: control sequences are found in the output as it comes, split anywhere.
#include "tests/e2e/played_terminal.h"

#include <algorithm>
#include <utility>

namespace tests {

namespace {

// Filters a program's output on its way to the screen, holding back each escape sequence until it
// is complete. Feed splits the bytes and offers finished CSI sequences to Take, which either
// consumes one, updating the keyboard flags or frame state and perhaps replying, or lets it
// through. An unfinished sequence stays in pending_ between calls, so pieces must arrive in order.
constexpr char kEsc = '\x1b';

bool IsParameter(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(char c) { return c >= 0x40 && c <= 0x7E; }

// Reads leading digits only: "5;1" gives 5, and empty text gives `absent`.
int Number(std::string_view text, int absent) {
  if (text.empty()) return absent;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return value;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

PlayedTerminal::PlayedTerminal(TerminalTraits traits, Sink screen, Sink reply)
    : traits_(traits), screen_(std::move(screen)), reply_(std::move(reply)) {}

void PlayedTerminal::Feed(std::string_view output) {
  std::string passed;
  for (const char c : output) {
    if (pending_.empty()) {
      if (c == kEsc) {
        pending_ += c;
      } else {
        passed += c;
      }
      continue;
    }
    pending_ += c;
    const bool csi = pending_.size() >= 2 && pending_[1] == '[';
    // '[' is itself in the final-byte range, so without this the bare introducer would count as a
    // finished sequence.
    if (pending_.size() == 2 && csi) continue;
    if (csi && (IsParameter(c) || IsIntermediate(c))) continue;
    // Finished, or not a CSI sequence: in order with the rest, so that answers keep their order.
    if (csi && IsFinal(c)) {
      screen_(std::exchange(passed, {}));
      if (Take(pending_)) {
        pending_.clear();
        continue;
      }
    }
    passed += pending_;
    pending_.clear();
    // An ESC that cuts a sequence short begins the next one, so it moves from the passed text back
    // to pending_.
    if (c == kEsc) {
      passed.pop_back();
      pending_ += c;
    }
  }
  screen_(passed);
}

bool PlayedTerminal::Take(std::string_view sequence) {
  // Strips ESC, '[' and the final byte: "\x1b[?1u" leaves "?1".
  const std::string_view body = sequence.substr(2, sequence.size() - 3);
  const char final_byte = sequence.back();
  const char marker = body.empty() ? '\0' : body[0];
  const bool digits_only = std::all_of(body.begin(), body.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (final_byte == 'b' && digits_only) return !traits_.repeats;
  if (final_byte == 'u' && traits_.kitty_keyboard &&
      (marker == '?' || marker == '>' || marker == '<' || marker == '=')) {
    const int value = Number(body.substr(1), marker == '<' ? 1 : 0);
    if (marker == '?' && traits_.answers) reply_("\x1b[?" + std::to_string(kitty_flags()) + "u");
    if (marker == '>') kitty_flags_.push_back(value);
    // Popping more entries than are held empties the stack: a count of 5 with 2 entries removes 2.
    if (marker == '<') kitty_flags_.resize(kitty_flags_.size() - std::min<std::size_t>(value, kitty_flags_.size()));
    if (marker == '=') {
      if (kitty_flags_.empty()) kitty_flags_.push_back(0);
      kitty_flags_.back() = value;
    }
    return true;
  }
  if (traits_.synchronized_output && body == "?2026$" && final_byte == 'p') {
    if (traits_.answers) reply_(holding_output_ ? "\x1b[?2026;1$y" : "\x1b[?2026;2$y");
    return true;
  }
  if (traits_.synchronized_output && body == "?2026" && (final_byte == 'h' || final_byte == 'l')) {
    // A reset counts as a frame only if the mode was set, so a repeated reset adds nothing.
    if (holding_output_ && final_byte == 'l') ++frames_;
    holding_output_ = final_byte == 'h';
    return true;
  }
  return false;
}

}  // namespace tests
