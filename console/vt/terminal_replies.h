// The terminal's replies, each recognised by its own form: the one reader of them, for the key decoder
// that finds them among the keys and for what the answers say.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "console/vt/rgb.h"

namespace console {

// 1-based, as the terminal reports it.
struct CursorReport {
  int row;
  int column;

  bool operator==(const CursorReport&) const = default;
};

// One reply of a terminal, by its form.
struct Reply {
  enum class Kind {
    kCursorPosition,    // CSI row ; column R (or CSI ? row ; column ; page R)
    kDeviceAttributes,  // CSI ? class ; features … c
    kKeyboardFlags,     // CSI ? flags u (the kitty keyboard protocol)
    kModeReport,        // CSI ? mode ; value $ y
    kPaletteEntry,      // OSC 4 ; slot ; rgb:r/g/b, ended by BEL or ST
  };
  Kind kind;
  int first = 0;   // the row, the class, the flags, the mode, the slot
  int second = 0;  // the column, the mode's value
  Rgb colour{};

  CursorReport cursor() const { return {first, second}; }
  friend bool operator==(const Reply&, const Reply&) = default;
};

// What the bytes at the front of the input are to the replies: a whole reply (`length` bytes, saying
// `reply`), the start of one that later bytes may finish, or not one of them.
struct RecognisedReply {
  enum class Status { kComplete, kPartial, kNotMine };
  Status status = Status::kNotMine;
  std::size_t length = 0;
  Reply reply{Reply::Kind::kCursorPosition};
};

// No reply is longer than this; bytes that have not become one by then are none.
inline constexpr std::size_t kMaxReplyBytes = 64;

RecognisedReply RecogniseReply(std::string_view bytes);
// The bytes as exactly one reply; nullopt for anything else.
std::optional<Reply> ParseReply(std::string_view bytes);

}  // namespace console
