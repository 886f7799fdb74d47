// The renderer's output: pieces copied with their whole room, text and bytes written in place all come
// out as their plain concatenation, across every growth of the buffer (the sanitizer build checks that
// no copy runs past it).
#include "console/vt/output_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace tests {
namespace {

using console::OutputBytes;
using console::Piece;

TEST(OutputBytesTest, EverythingAppendedComesOutInOrderAcrossGrowth) {
  Piece<7> glyph;
  ASSERT_TRUE(glyph.Keep("\xe2\x96\x88"));
  Piece<7> full;
  ASSERT_TRUE(full.Keep("1234567"));
  Piece<47> pen;
  ASSERT_TRUE(pen.Keep("\x1b[38;5;208m"));
  const Piece<47> empty;

  OutputBytes out;
  std::string expected;
  for (int round = 0; round < 500; ++round) {
    out += glyph;
    out += full;
    out += pen;
    out += empty;
    out += std::string_view("\x1b[H");
    out += 'x';
    char* at = out.Room(8);
    at[0] = '[';
    at[1] = static_cast<char>('0' + round % 10);
    out.Wrote(at + 2);
    expected +=
        "\xe2\x96\x88"
        "1234567"
        "\x1b[38;5;208m"
        "\x1b[Hx[";
    expected += static_cast<char>('0' + round % 10);
    ASSERT_EQ(out.size(), expected.size()) << "round " << round;
  }
  EXPECT_EQ(out.Take(), expected);
  // Taken, it starts again empty.
  out += 'y';
  EXPECT_EQ(out.Take(), "y");
}

TEST(OutputBytesTest, APieceKeepsWhatFitsItsRoomAndRefusesTheRest) {
  Piece<3> piece;
  EXPECT_TRUE(piece.Keep("abc"));
  EXPECT_EQ(piece.view(), "abc");
  EXPECT_FALSE(piece.Keep("abcd"));
  EXPECT_EQ(piece.view(), "abc");
  EXPECT_TRUE(piece.Keep(""));
  EXPECT_EQ(piece.view(), "");
}

}  // namespace
}  // namespace tests
