// Reading the launch file's lines: line ends, end-of-file mark, length limit, UTF-8 lines.
#include "menu/launch_file.h"

#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>

#include "console/cp437.h"
#include "console/run_error.h"

namespace menu {

namespace {

using console::ErrorNumber;
using console::Text;

constexpr std::size_t kChunkSize = 512;
constexpr char kEndOfFileMark = 26;  // Ctrl+Z: DOS editors end text files with it

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

// The four UTF-8 sequence lengths by their lead byte, and the smallest code point each may carry.
struct Utf8Form {
  unsigned char lead_mask;
  unsigned char lead_bits;
  std::size_t length;
  char32_t minimum;
};
constexpr std::array<Utf8Form, 4> kUtf8Forms = {{
    {0x80, 0x00, 1, 0x0},
    {0xE0, 0xC0, 2, 0x80},
    {0xF0, 0xE0, 3, 0x800},
    {0xF8, 0xF0, 4, 0x10000},
}};

// The sequence at the start of bytes, or nothing when it is not valid UTF-8; overlong forms and
// surrogates count as invalid, so that fewer code page 437 lines are mistaken for UTF-8.
std::optional<Decoded> DecodeUtf8(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  for (const Utf8Form& form : kUtf8Forms) {
    if ((lead & form.lead_mask) != form.lead_bits) continue;
    if (bytes.size() < form.length) return std::nullopt;
    char32_t code_point = lead & static_cast<unsigned char>(~form.lead_mask);
    for (std::size_t i = 1; i < form.length; ++i) {
      const auto next = static_cast<unsigned char>(bytes[i]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code_point = (code_point << 6) | (next & 0x3F);
    }
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if (code_point < form.minimum || code_point > 0x10FFFF || surrogate) return std::nullopt;
    return Decoded{code_point, form.length};
  }
  return std::nullopt;
}

// A line written by a UTF-8 editor, as code page 437 codes; nothing when the line is not valid
// UTF-8 or names a character code page 437 lacks, and is then taken as code page 437 already.
std::optional<Text> Cp437FromUtf8(std::string_view line) {
  Text codes;
  while (!line.empty()) {
    const std::optional<Decoded> decoded = DecodeUtf8(line);
    if (!decoded) return std::nullopt;
    // Below 128 a code stands for itself; the glyph table would give controls such as the tab no code.
    const std::optional<uint8_t> code = decoded->code_point < 0x80 ? static_cast<uint8_t>(decoded->code_point)
                                                                   : console::UnicodeToCp437(decoded->code_point);
    if (!code) return std::nullopt;
    codes += static_cast<char>(*code);
    line.remove_prefix(decoded->length);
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
