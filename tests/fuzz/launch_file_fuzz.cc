// Fuzz target: the launch-file reader on any file content, of any size, delivered in reads of any length.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/run_error.h"
#include "console/text.h"
#include "menu/launch_file.h"
#include "tests/fuzz/fuzz_check.h"

namespace tests {

namespace {

// A stretch of one byte value: a short input can stand for a file of many megabytes.
struct ByteRun {
  char byte;
  std::uint64_t count;
};

// Walks the file that the runs spell, one byte at a time.
class ContentCursor {
 public:
  explicit ContentCursor(const std::vector<ByteRun>& runs) : runs_(runs) {}

  std::optional<char> Peek() const {
    if (run_ == runs_.size()) return std::nullopt;
    return runs_[run_].byte;
  }
  void Advance() {
    ++position_;
    if (++offset_ < runs_[run_].count) return;
    ++run_;
    offset_ = 0;
  }
  // Up to size bytes, a run at a time.
  std::size_t Take(char* buffer, std::size_t size) {
    std::size_t count = 0;
    while (count < size && run_ < runs_.size()) {
      const std::size_t part =
          static_cast<std::size_t>(std::min<std::uint64_t>(size - count, runs_[run_].count - offset_));
      std::fill_n(buffer + count, part, runs_[run_].byte);
      count += part;
      position_ += part;
      offset_ += part;
      if (offset_ == runs_[run_].count) {
        ++run_;
        offset_ = 0;
      }
    }
    return count;
  }
  std::uint64_t position() const { return position_; }

 private:
  const std::vector<ByteRun>& runs_;
  std::size_t run_ = 0;
  std::uint64_t offset_ = 0;
  std::uint64_t position_ = 0;
};

// The file behind the reader; it never fails, and hands out at most `step` bytes per read when set.
class FakeFile : public menu::ByteSource {
 public:
  FakeFile(const std::vector<ByteRun>& runs, std::size_t step) : cursor_(runs), step_(step) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    return cursor_.Take(buffer, step_ == 0 ? size : std::min(size, step_));
  }
  std::uint64_t bytes_read() const { return cursor_.position(); }

 private:
  ContentCursor cursor_;
  std::size_t step_;
};

constexpr char kEndOfFileMark = 26;
constexpr std::size_t kLines = 3;

// What the reader's contract says the file holds, worked out byte by byte: CR, CR LF or LF ends a line,
// byte 0 is dropped, byte 26 ends the file, a line of more bytes than a text's limit (the dropped byte 0
// included) is error 5.
struct Expected {
  std::optional<int> error;
  std::array<std::string, kLines> raw_lines;  // before any UTF-8 decoding
  std::uint64_t examined = 0;                 // bytes the reader must look at, the end mark included
};

Expected ReadByContract(const std::vector<ByteRun>& runs) {
  ContentCursor at(runs);
  Expected expected;
  // Looking at the next byte needs it read; at the physical end there is nothing more to read.
  const auto look = [&]() -> std::optional<char> {
    const std::optional<char> byte = at.Peek();
    expected.examined = std::max(expected.examined, at.position() + (byte ? 1 : 0));
    if (byte == kEndOfFileMark) return std::nullopt;
    return byte;
  };
  for (std::size_t line = 0; line < kLines; ++line) {
    if (!look()) {
      expected.error = 62;
      return expected;
    }
    std::size_t taken = 0;  // the dropped byte 0 counts toward the limit
    while (const std::optional<char> byte = look()) {
      at.Advance();
      if (*byte == '\r') {
        // The last line does not look past its CR.
        if (line + 1 < kLines && look() == '\n') at.Advance();
        break;
      }
      if (*byte == '\n') break;
      if (++taken == console::kMaxTextLength + 1) {
        expected.error = 5;
        return expected;
      }
      if (*byte == '\0') continue;
      expected.raw_lines[line] += *byte;
    }
  }
  return expected;
}

// Read by read the reader may fetch one buffer ahead of the last byte it needs.
constexpr std::uint64_t kReadAhead = 512;

constexpr std::array<uint16_t, 3> kAllowedKeys = {
    console::kNumberedGroup + 5,   // a line longer than a text may be
    console::kNumberedGroup + 14,  // no memory for the line
    console::kNumberedGroup + 62,  // fewer than three lines
};

void CheckLine(const console::Text& line, const std::string& raw) {
  Require(line.size() <= console::kMaxTextLength, "no line is longer than a text may be");
  Require(line.size() <= raw.size(), "decoding never lengthens a line");
  const bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  if (ascii) Require(line == raw, "a line of ASCII bytes is delivered as it stands");
}

// A run's count byte: mostly short runs, and up to 64 KiB in steps of 4 KiB, so that lines of the limit
// and files of megabytes are a few bytes of input away.
std::uint64_t RunLength(uint8_t code) {
  constexpr uint8_t kFirstLong = 0xF0;
  constexpr std::uint64_t kLongStep = 4096;
  if (code < kFirstLong) return code + 1u;
  return (code - kFirstLong + 1u) * kLongStep;
}

// First byte: bit 0 says whether the rest is raw content or runs (byte, count code);
// the other seven bits give the length of each read, 0 for as much as asked.
void FuzzOne(std::string_view input) {
  if (input.empty()) return;
  const auto mode = static_cast<uint8_t>(input[0]);
  input.remove_prefix(1);
  std::vector<ByteRun> runs;
  if ((mode & 1) == 0) {
    for (const char byte : input) runs.push_back({byte, 1});
  } else {
    for (; input.size() >= 2; input.remove_prefix(2))
      runs.push_back({input[0], RunLength(static_cast<uint8_t>(input[1]))});
  }
  const Expected expected = ReadByContract(runs);
  FakeFile file(runs, mode >> 1);
  try {
    const menu::LaunchEntries entries = menu::ReadLaunchEntries(file);
    Require(!expected.error, "three lines only where the file has them");
    CheckLine(entries.game_command_line, expected.raw_lines[0]);
    CheckLine(entries.exit_password, expected.raw_lines[1]);
    CheckLine(entries.end_command_line, expected.raw_lines[2]);
  } catch (const console::FatalError& error) {
    Require(std::find(kAllowedKeys.begin(), kAllowedKeys.end(), error.key()) != kAllowedKeys.end(),
            "only the reader's own error numbers");
    if (error.key() != console::kNumberedGroup + 14) {
      Require(expected.error && error.key() == console::kNumberedGroup + *expected.error,
              "the error that the file calls for");
    }
  }
  Require(file.bytes_read() <= expected.examined + kReadAhead, "the file is read only as far as the lines need");
}

}  // namespace

}  // namespace tests

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tests::FuzzOne(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
