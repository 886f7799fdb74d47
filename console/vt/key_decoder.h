// KeyDecoder: terminal input bytes in, PC key strings and the terminal's replies out; pure, the host
// supplies bytes and time-outs.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_table.h"
#include "console/vt/key_sequences.h"
#include "console/vt/terminal_replies.h"

namespace console {

class KeyDecoder {
 public:
  // After a bare ESC: long enough for the rest of a sequence sent in one write, short for the Esc key.
  static constexpr std::chrono::milliseconds kEscapeWait{50};
  // Once a sequence or a UTF-8 character has started: generous, a slow link may split it.
  static constexpr std::chrono::milliseconds kSequenceWait{500};
  // A sequence that has not ended by this many bytes is garbage: dropped, with the rest of it.
  static constexpr size_t kMaxSequenceBytes = 64;
  // A control string (a terminal's reply, a clipboard) is held up to this many bytes, then skipped.
  static constexpr size_t kMaxStringBytes = 4096;

  explicit KeyDecoder(KeyDialect dialect);

  // Appends bytes read from the terminal. Feed when Next() has nothing, so that little is held.
  void Feed(std::string_view bytes);
  // The next key, or nullopt when nothing (more) can be decided now. Dropped input is skipped.
  std::optional<KeyString> Next();
  // How long the host may wait for more bytes before calling Expire(); nullopt when nothing waits.
  std::optional<std::chrono::milliseconds> PendingTimeout() const;
  // No byte came in time: a lone Esc becomes the key 27, an unfinished sequence is dropped whole
  // (but ESC O alone was Alt+O, and a started UTF-8 character was a Latin-1 byte).
  void Expire();
  // Discards every held byte (the type-ahead flush); an outstanding cursor report stays outstanding.
  void Flush();
  // Holds no bytes and waits for the end of no string.
  bool Empty() const;
  // How many bytes are held, for checks that the decoder stays small.
  std::size_t held_bytes() const { return held_.size(); }

  // Questions are out whose answers end with `cursor_reports` cursor position reports: until the last
  // of them has come, the terminal's replies are kept for TakeReplies(), not read as keys (CSI 1;2R is a
  // report then, not Shift+F3). Other replies that come later are dropped, as any reply nobody asked for.
  void ExpectReplies(int cursor_reports);
  // The replies that have come, oldest first, found behind any keys typed before them (they stay for
  // Next()).
  std::vector<Reply> TakeReplies();
  // Whether the last expected cursor report is still to come.
  bool replies_expected() const { return cursor_reports_expected_ > 0; }
  // Stops waiting for replies. The cursor reports still to come are late: each is dropped when it comes,
  // never read as a key (a report of row 1 has F3's form), and before the reports of later questions.
  void CancelReplies();

 private:
  void Erase(size_t position, size_t length);
  void SkipCutOffTail();
  void KeepReply(const Reply& reply, std::vector<Reply>& replies);

  KeyDialect dialect_;
  std::string held_;
  // Later bytes cannot extend the first settled_ held bytes: they were held at Expire(), or stood
  // before a report taken out of the middle.
  size_t settled_ = 0;
  // The rest of an over-long sequence or string is still coming in; held_ is empty meanwhile (but for
  // an ESC that may start a string's terminator).
  enum class Skipping { kNone, kSequence, kString };
  Skipping skipping_ = Skipping::kNone;
  int cursor_reports_expected_ = 0;
  int late_cursor_reports_ = 0;
  std::vector<Reply> replies_;  // taken out by Next()
};

}  // namespace console
