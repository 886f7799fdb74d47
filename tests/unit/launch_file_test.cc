// The launch-file reader: line ends, end of file, limits and UTF-8 lines, over a fake byte source.
#include "menu/launch_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "console/run_error.h"

namespace tests {
namespace {

using namespace std::string_literals;  // "..."s keeps embedded zero bytes and counts them itself
using menu::LaunchEntries;
using menu::ReadLaunchEntries;

// A file's bytes handed out at most chunk bytes per read, optionally followed by an endless tail
// that stands for a file far larger than the three lines; it counts what was taken from it.
class FakeSource : public menu::ByteSource {
 public:
  FakeSource(std::string data, std::size_t chunk) : data_(std::move(data)), chunk_(chunk) {}

  void ThenEndless(char filler) { filler_ = filler; }

  std::size_t Read(char* buffer, std::size_t size) override {
    largest_request_ = std::max(largest_request_, size);
    std::size_t count = std::min(size, chunk_);
    if (!filler_) count = std::min(count, data_.size() - std::min(data_.size(), bytes_read_));
    for (std::size_t i = 0; i < count; ++i, ++bytes_read_) {
      buffer[i] = bytes_read_ < data_.size() ? data_[bytes_read_] : *filler_;
    }
    return count;
  }

  std::size_t BytesRead() const { return bytes_read_; }
  std::size_t LargestRequest() const { return largest_request_; }

 private:
  std::string data_;
  std::size_t chunk_;
  std::optional<char> filler_;
  std::size_t bytes_read_ = 0;
  std::size_t largest_request_ = 0;
};

using Lines = std::array<std::string, 3>;

// The three lines, or the error number the reading raised.
struct Outcome {
  Lines lines;
  int error = 0;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* os) {
  if (outcome.error != 0) {
    *os << "error " << outcome.error;
  } else {
    *os << testing::PrintToString(outcome.lines);
  }
}

Outcome ReadOutcome(menu::ByteSource& source) {
  try {
    const LaunchEntries entries = ReadLaunchEntries(source);
    return {{entries.game_command_line, entries.exit_password, entries.end_command_line}};
  } catch (const console::FatalError& error) {
    EXPECT_EQ(error.key() & 0xFF00, console::kNumberedGroup);
    return {{}, error.key() & 0xFF};
  }
}

Outcome Ok(std::string game, std::string password, std::string end) {
  return {{std::move(game), std::move(password), std::move(end)}};
}
Outcome Error(int number) { return {{}, number}; }

struct Case {
  const char* name;
  std::string file;
  Outcome expected;
};

const std::string kLongestLine(32767, 'x');

// clang-format off
const Case kCases[] = {
    // Line ends.
    {"CR LF", "spiel.exe\r\ngeheim\r\nquafinal\r\n", Ok("spiel.exe", "geheim", "quafinal")},
    {"CR alone", "spiel.exe\rgeheim\rquafinal\r", Ok("spiel.exe", "geheim", "quafinal")},
    {"LF alone", "spiel.exe\ngeheim\nquafinal\n", Ok("spiel.exe", "geheim", "quafinal")},
    {"mixed ends", "a\r\nb\rc\n", Ok("a", "b", "c")},
    {"last line without an end", "a\r\nb\r\nquafinal", Ok("a", "b", "quafinal")},
    {"two CRs give an empty line", "a\r\rc\r", Ok("a", "", "c")},
    {"LF then CR are two ends", "a\n\rc", Ok("a", "", "c")},
    {"lines after the third ignored", "a\rb\rc\rd\re", Ok("a", "b", "c")},
    // Too few lines.
    {"empty file", "", Error(62)},
    {"two lines", "a\r\nb\r\n", Error(62)},
    {"two lines, the second without an end", "a\r\nb", Error(62)},
    {"byte 26 first", "\x1A" "a\r\nb\r\nc\r\n", Error(62)},
    {"byte 26 at the start of line 3", "a\r\nb\r\n\x1A" "quafinal\r\n", Error(62)},
    {"byte 26 inside line 3 ends it", "a\r\nb\r\nqua\x1A" "final\r\n", Ok("a", "b", "qua")},
    // Bytes taken as they are.
    {"byte 0 dropped", "spi\0el\r\nb\r\nc"s, Ok("spiel", "b", "c")},
    {"line of byte 0 alone is empty", "\0\r\nb\r\nc"s, Ok("", "b", "c")},
    {"byte 0 ending the file dropped", "a\r\nb\r\nc\0"s, Ok("a", "b", "c")},
    {"blanks, commas and quotes kept", "  spiel.bat \"a,b\",c\t \r\nPass Wort\r\n quafinal ",
     Ok("  spiel.bat \"a,b\",c\t ", "Pass Wort", " quafinal ")},
    {"empty password line", "spiel.exe\r\n\r\nquafinal\r\n", Ok("spiel.exe", "", "quafinal")},
    {"letter case kept", "SPIEL\r\nGeHeIm\r\nq", Ok("SPIEL", "GeHeIm", "q")},
    // Character sets.
    {"UTF-8 umlauts become codes", "a\r\nK\xC3\xA4se\xC3\x9F\r\n\xC3\x9C" "ber",
     Ok("a", "K\x84se\xE1", "\x9A" "ber")},
    {"UTF-8 with tab and box line", "\t\xE2\x94\x80|\r\nb\r\nc", Ok("\t\xC4|", "b", "c")},
    {"code page 437 line unchanged", "a\r\nK\x84se\xE1\r\n\x9A" "ber", Ok("a", "K\x84se\xE1", "\x9A" "ber")},
    {"UTF-8 with a character outside code page 437 kept as bytes", "a\r\n\xE2\x82\xAC\xC3\xA4\r\nc",
     Ok("a", "\xE2\x82\xAC\xC3\xA4", "c")},
    {"overlong UTF-8 kept as bytes", "\xC0\xA4\r\nb\r\nc", Ok("\xC0\xA4", "b", "c")},
    {"UTF-8 surrogate kept as bytes", "\xED\xA0\x80\r\nb\r\nc", Ok("\xED\xA0\x80", "b", "c")},
    {"UTF-8 cut short at the line end kept as bytes", "a\xC3\r\n\xA4\r\nc", Ok("a\xC3", "\xA4", "c")},
    // Length limit.
    {"longest line", kLongestLine + "\r\nb\r\nc", Ok(kLongestLine, "b", "c")},
    {"dropped byte 0 counts toward the limit", kLongestLine + std::string(1, '\0') + "\rb\rc", Error(5)},
    {"a line of zeros ends at the limit", std::string(40000, '\0') + "\rb\rc", Error(5)},
    {"one byte too long", kLongestLine + "x\r\nb\r\nc", Error(5)},
    {"line of 40000 bytes", "a\r\nb\r\n" + std::string(40000, 'y'), Error(5)},
};
// clang-format on

// Every case whole and split into small reads, so that a CR and its LF land in different chunks.
TEST(LaunchFileTest, ReadsThreeLinesByTheLineRules) {
  for (const Case& c : kCases) {
    for (const std::size_t chunk : {1u, 2u, 3u, 511u, 512u}) {
      SCOPED_TRACE(testing::Message() << c.name << ", reads of " << chunk);
      FakeSource source(c.file, chunk);
      EXPECT_EQ(ReadOutcome(source), c.expected);
    }
  }
}

TEST(LaunchFileTest, CrLfSplitAtTheBufferBoundaryIsOneLineEnd) {
  const std::string first(511, 'g');  // its CR is the last byte of the first 512
  FakeSource source(first + "\r\ngeheim\r\nquafinal", 512);
  EXPECT_EQ(ReadOutcome(source), Ok(first, "geheim", "quafinal"));
}

TEST(LaunchFileTest, ReadFailurePassesThrough) {
  class FailingSource : public menu::ByteSource {
    std::size_t Read(char*, std::size_t) override { console::RaiseError(console::ErrorNumber::kDeviceIoError); }
  };
  FailingSource source;
  EXPECT_EQ(ReadOutcome(source), Error(57));
}

// A huge file is read only as far as the three lines need: no look-ahead past the last line end.
TEST(LaunchFileTest, ReadsNoFurtherThanNeeded) {
  struct Bounded {
    const char* name;
    std::string file;
    std::size_t chunk;
    std::size_t bytes_read;
  };
  const Bounded cases[] = {
      {"CR ends line 3", "a\rb\rc\r", 1, 6},
      {"CR LF ends line 3, its LF unread", "a\r\nb\r\nc\r\n", 1, 8},
      {"LF ends line 3", "a\nb\nc\n", 1, 6},
      {"one chunk of 512", "a\r\nb\r\nc\r\n", 4096, 512},
  };
  for (const Bounded& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSource source(c.file, c.chunk);
    source.ThenEndless('z');
    EXPECT_EQ(ReadOutcome(source), Ok("a", "b", "c"));
    EXPECT_EQ(source.BytesRead(), c.bytes_read);
    EXPECT_EQ(source.LargestRequest(), 512u);
  }
}

TEST(LaunchFileTest, EndlessLineStopsAtTheTextLimit) {
  FakeSource source("", 4096);
  source.ThenEndless('z');
  EXPECT_EQ(ReadOutcome(source), Error(5));
  EXPECT_LE(source.BytesRead(), 32768u + 512u);
}

}  // namespace
}  // namespace tests
