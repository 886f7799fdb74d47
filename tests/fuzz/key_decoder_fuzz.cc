// Fuzz target: the key decoder fed any bytes, in reads and time-outs chosen by the input itself.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/vt/key_decoder.h"
#include "tests/fuzz/fuzz_check.h"

namespace tests {

namespace {

using console::KeyDecoder;
using console::KeyDialect;
using console::KeyString;

struct ScanRange {
  uint8_t first;
  uint8_t last;
};

// The extended keys that may be delivered, written out from the BIOS list of keys, not taken from the key table.
constexpr std::array kDeliveredScans = std::to_array<ScanRange>({
    {3, 3},      // Ctrl+2
    {15, 15},    // Shift+Tab
    {16, 25},    // Alt+Q..P
    {30, 38},    // Alt+A..L
    {44, 50},    // Alt+Z..M
    {59, 68},    // F1-F10
    {71, 73},    // Home, Up, PgUp
    {75, 75},    // Left
    {77, 77},    // Right
    {79, 83},    // End, Down, PgDn, Ins, Del
    {84, 113},   // Shift, Ctrl and Alt with F1-F10
    {114, 119},  // Ctrl+PrtSc, Ctrl+Left, Right, End, PgDn, Home
    {120, 131},  // Alt+1..0, Alt+-, Alt+=
    {132, 132},  // Ctrl+PgUp
    {133, 140},  // F11, F12 and their Shift, Ctrl, Alt forms
});

bool IsDeliveredScan(uint8_t scan) {
  for (const ScanRange& range : kDeliveredScans) {
    if (scan >= range.first && scan <= range.last) return true;
  }
  return false;
}

void CheckKey(const KeyString& key) {
  Require(key.size() <= 2, "a key string has at most two bytes");
  if (key.size() == 1) Require(key[0] != '\0', "a one-byte key is 1-255");
  if (key.size() == 2) {
    Require(key[0] == '\0', "a two-byte key starts with 0");
    Require(IsDeliveredScan(static_cast<uint8_t>(key[1])), "a two-byte key carries a scan code of the BIOS list");
  }
}

// What the host does after every read or time-out: take every key that can be decided now.
void Drain(KeyDecoder& decoder) {
  while (const std::optional<KeyString> key = decoder.Next()) CheckKey(*key);
  Require(decoder.held_bytes() <= KeyDecoder::kMaxStringBytes, "at most one unfinished sequence or string is held");
  // Held bytes without a time-out would wait for the next keystroke; a lone Esc would never arrive.
  Require(decoder.PendingTimeout().has_value() == !decoder.Empty(), "held bytes have a time-out, none else");
}

void CheckExpire(KeyDecoder& decoder) {
  decoder.Expire();
  Drain(decoder);
  Require(decoder.Empty(), "after a time-out nothing is left undecided");
}

void CheckFlush(KeyDecoder& decoder) {
  decoder.Flush();
  Require(decoder.Empty(), "a flush empties the decoder");
  Require(decoder.held_bytes() == 0, "a flush leaves no byte");
  Require(!decoder.Next().has_value(), "no key after a flush");
  Require(!decoder.PendingTimeout().has_value(), "no time-out after a flush");
}

enum class Step { kFeed, kFeedLong, kExpire, kFlush, kReport, kCancelReport };

// A command byte's top three bits pick the step, its low five bits give a length of 1-32.
// Reads are the common case, as at a real terminal.
constexpr std::array<Step, 8> kSteps = {Step::kFeed,   Step::kFeed,  Step::kFeed,   Step::kFeedLong,
                                        Step::kExpire, Step::kFlush, Step::kReport, Step::kCancelReport};

constexpr size_t kLongReadFactor = 16;  // up to 512 bytes, a full read of the host's buffer

// First byte: the dialect; then command bytes, each followed by the bytes it feeds.
void FuzzOne(std::string_view input) {
  if (input.empty()) return;
  KeyDecoder decoder(static_cast<KeyDialect>(static_cast<uint8_t>(input[0]) % 4));
  input.remove_prefix(1);
  const auto feed = [&](size_t count) {
    const std::string_view bytes = input.substr(0, count);
    input.remove_prefix(bytes.size());
    decoder.Feed(bytes);
    Drain(decoder);
  };
  while (!input.empty()) {
    const auto command = static_cast<uint8_t>(input[0]);
    input.remove_prefix(1);
    const size_t length = (command & 0x1F) + 1u;
    switch (kSteps[command >> 5]) {
      case Step::kFeed:
        feed(length);
        break;
      case Step::kFeedLong:
        feed(length * kLongReadFactor);
        break;
      case Step::kExpire:
        CheckExpire(decoder);
        break;
      case Step::kFlush:
        CheckFlush(decoder);
        break;
      case Step::kReport:
        // Odd lengths ask for replies ending with up to three reports, even ones look for them, as the
        // host does around its questions.
        if (length % 2 == 1) {
          decoder.ExpectReplies(static_cast<int>(length % 3) + 1);
        } else {
          decoder.TakeReplies();
          Drain(decoder);
        }
        break;
      case Step::kCancelReport:
        decoder.CancelReplies();
        Drain(decoder);
        break;
    }
  }
  CheckExpire(decoder);
  CheckFlush(decoder);
}

}  // namespace

}  // namespace tests

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tests::FuzzOne(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
