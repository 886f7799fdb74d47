// Reading the launch file's lines: line ends, end-of-file mark, length limit, UTF-8 lines.
#include "menu/launch_file.h"

#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>

#include "console/cp437.h"
#include "console/run_error.h"
#include "console/utf8.h"

namespace menu {

namespace {

using console::ErrorNumber;
using console::Text;

constexpr std::size_t kChunkSize = 512;
constexpr char kEndOfFileMark = 26;  // Ctrl+Z: DOS editors end text files with it

// A line written by a UTF-8 editor, as code page 437 codes; nothing when the line is not valid
// UTF-8 or names a character code page 437 lacks, and is then taken as code page 437 already.
std::optional<Text> Cp437FromUtf8(std::string_view line) {
  Text codes;
  while (!line.empty()) {
    const console::DecodedUtf8 decoded = console::DecodeUtf8(line);
    // A character cut off at the line's end is no more UTF-8 than a malformed one.
    if (decoded.status != console::Utf8Status::kCharacter) return std::nullopt;
    const std::optional<uint8_t> code = console::UnicodeToCp437(decoded.code_point);
    if (!code) return std::nullopt;
    codes += static_cast<char>(*code);
    line.remove_prefix(decoded.length);
  }
  return codes;
}

class LineReader {
 public:
  explicit LineReader(ByteSource& source) : source_(source) {}

  // The last line takes no look-ahead for an LF after its CR, so nothing past it is read.
  Text ReadLine(bool last_line) {
    if (!Peek()) console::RaiseError(ErrorNumber::kInputPastEnd);
    Text line;
    std::size_t taken = 0;  // bytes of the line, the dropped byte 0 included
    while (const std::optional<char> byte = Peek()) {
      ++next_;
      if (*byte == '\r') {
        if (!last_line && Peek() == '\n') ++next_;
        break;
      }
      if (*byte == '\n') break;
      // Refused before it is stored, so a huge line never holds more than a text may; the dropped
      // zeros count too, or a sparse file of any size would keep the menu reading it to its end.
      if (++taken > console::kMaxTextLength) console::RaiseError(ErrorNumber::kIllegalFunctionCall);
      if (*byte != '\0') Append(line, *byte);
    }
    try {
      if (std::optional<Text> codes = Cp437FromUtf8(line)) return std::move(*codes);
      return line;
    } catch (const std::bad_alloc&) {
      console::RaiseError(ErrorNumber::kOutOfStringSpace);
    }
  }

 private:
  // The next byte, reading the next chunk when this one is used up; nothing at the end of the file.
  std::optional<char> Peek() {
    if (next_ == size_ && !ended_) {
      size_ = source_.Read(chunk_.data(), chunk_.size());
      next_ = 0;
      ended_ = size_ == 0;
    }
    if (!ended_ && chunk_[next_] == kEndOfFileMark) ended_ = true;
    if (ended_) return std::nullopt;
    return chunk_[next_];
  }

  static void Append(Text& line, char byte) {
    try {
      line += byte;
    } catch (const std::bad_alloc&) {
      console::RaiseError(ErrorNumber::kOutOfStringSpace);
    }
  }

  ByteSource& source_;
  std::array<char, kChunkSize> chunk_{};
  std::size_t next_ = 0;
  std::size_t size_ = 0;
  bool ended_ = false;  // the physical end was read, or byte 26
};

}  // namespace

LaunchEntries ReadLaunchEntries(ByteSource& source) {
  LineReader reader(source);
  LaunchEntries entries;
  entries.game_command_line = reader.ReadLine(false);
  entries.exit_password = reader.ReadLine(false);
  entries.end_command_line = reader.ReadLine(true);
  return entries;
}

}  // namespace menu
